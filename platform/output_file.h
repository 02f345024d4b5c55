#pragma once
// The steps of writing one output file on disk: what is at its path, the
// temporary that is written whole beside it, the rename that puts it in place,
// and the few outputs that are written through instead of replaced.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/output_target.h"

namespace sb {

/// Looks at an output path. A directory, a block device or a socket there is
/// refused: throws PlatformFailure naming the path and what it is.
OutputTarget examine_output(const std::filesystem::path& named);

/// "cannot write 'PATH': REASON" as a PlatformFailure.
[[noreturn]] void fail_to_write(const std::filesystem::path& path, const std::string& reason);

/// A temporary file beside its target, written whole and then renamed over it.
/// Until then it is one of the run's remembered temporaries; a pending file
/// that is never put in place is removed when it goes.
class PendingFile {
 public:
  /// Creates the temporary; throws PlatformFailure when it cannot.
  explicit PendingFile(OutputTarget target);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  /// Writes the bytes, gives the file its permissions and closes it; throws
  /// PlatformFailure naming the target.
  void write(const WriteFunction& write, const ByteSource& source);
  /// Renames the temporary over the target. Returns 0, or the errno of a failure.
  int put_in_place(const RenameFunction& rename);
  const OutputTarget& target() const { return target_; }

 private:
  OutputTarget target_;
  std::string temporary_;
  int fd_ = -1;
  bool placed_ = false;
};

/// A second name for an existing file, kept while a set of files is put in
/// place, so that the older file can come back should a later rename fail.
/// Empty when the file system cannot make one.
class Backup {
 public:
  explicit Backup(const std::filesystem::path& file);
  ~Backup();
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;
  /// Puts the older file back under its name; true when it could.
  bool restore();

 private:
  std::filesystem::path file_;
  std::string name_;  ///< empty when there is none
};

/// Writes the bytes into a FIFO or a character device as they come. A FIFO
/// that no process reads is refused rather than waited for.
void write_through(const OutputTarget& target, const WriteFunction& write, const ByteSource& source);

/// Removes the program's own temporaries that an interrupted run left in
/// `folder` (regular files named by the temporary pattern, nothing else).
void remove_stale_temporaries(const std::filesystem::path& folder);

/// The system's write(2), used unless a test gives another.
long system_write(int fd, const char* data, unsigned long size);
/// The system's rename(2). On Windows: a replacing move, written through, tried
/// again for a while when another program has the target open.
int system_rename(const char* from, const char* to);

/// The reason of a failed write or rename, for a message (the errno's text).
std::string failure_reason(int error);

/// Deletes a file: 0, or the errno of the failure.
int delete_file(const std::filesystem::path& file);

}  // namespace sb
