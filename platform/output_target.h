#pragma once
// What an output path holds before it is written, and the seams through which
// its bytes are written and put in place: shared by the steps of writing a
// file and by each system's calls beneath them.

#include <filesystem>
#include <functional>
#include <string_view>

namespace sb {

using ByteSink = std::function<void(std::string_view)>;
using ByteSource = std::function<void(const ByteSink&)>;
/// Low-level write; a seam so that tests can make writes fail.
/// Returns the number of bytes written, or -1 with errno set.
using WriteFunction = std::function<long(int fd, const char* data, unsigned long size)>;
/// Low-level rename; a seam so that tests can make the step that puts a file in
/// place fail. Returns 0, or -1 with errno set.
using RenameFunction = std::function<int(const char* from, const char* to)>;

/// What an output path holds before it is written.
struct OutputTarget {
  enum class Kind {
    kNew,      ///< nothing yet: created with the permissions 0666 less the umask
    kRegular,  ///< a regular file: replaced, keeping its mode (and owner and group, for root)
    kThrough,  ///< a FIFO or a character device: never replaced, written through
  };
  std::filesystem::path named;  ///< as the caller named it, for messages
  std::filesystem::path file;   ///< what is replaced: `named`, or the file a link there points to
  Kind kind = Kind::kNew;
  unsigned mode = 0;   ///< the system's file mode (POSIX) or attributes (Windows)
  unsigned owner = 0;
  unsigned group = 0;
};

}  // namespace sb
