#pragma once
// The few system calls behind writing an output file, one set per system;
// the steps built on them (platform/output_file.cpp) are shared.

#include <filesystem>
#include <string>

#include "platform/output_target.h"

namespace sb {

/// A file just created for writing, or why it could not be.
struct CreatedFile {
  int fd = -1;              ///< -1 when it could not be created
  bool name_taken = false;  ///< a file of that name exists: another name may do
  std::string reason;       ///< the system's words, when it could not
};

/// Creates `path` for writing, never over an existing file. POSIX: 0666 less
/// the umask; Windows: shared for deleting, so that Ctrl-C can remove it
/// while it is written.
CreatedFile create_new_file(const std::string& path);

/// Closes a descriptor of create_new_file: 0, or the errno of the failure.
int close_file(int fd);

/// A replaced file keeps what its owner gave it (POSIX mode, and owner and
/// group for root); called before the temporary is closed.
void keep_file_permissions(int fd, const OutputTarget& target);

/// Hands the source's bytes to `fd`; the errno of the first failed write, or 0.
int write_source_to(const WriteFunction& write, int fd, const ByteSource& source);

enum class SecondName { kMade, kNameTaken, kNotPossible };

/// Gives `file` the second name `name` (a hard link), unless it is better
/// without one: a file that another program holds on Windows.
SecondName make_second_name(const std::filesystem::path& file, const std::string& name);

}  // namespace sb
