#pragma once
// The folder a build reads its descriptions from and writes its files into.
// The build only ever needs whole files: read one, write one whole, write a
// set of them together, delete one.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/output_target.h"
#include "platform/platform_failure.h"

namespace sb {

class FolderLock;

/// The bytes a source produces, gathered into room measured first, so that a
/// file of many pieces is copied once (the sources only encode: a second call
/// is cheap).
std::string bytes_of(const ByteSource& source);

/// One file of a set: its name and what produces its bytes.
struct FileWrite {
  std::string name;
  ByteSource source;
};

/// A folder of named files, as the build sees it.
class Folder {
 public:
  virtual ~Folder() = default;
  virtual bool exists(const std::string& name) const = 0;
  /// The whole file, or nothing when it does not exist.
  virtual std::optional<std::string> read(const std::string& name) const = 0;
  /// Deletes the file; deleting a missing file is not an error.
  virtual void remove(const std::string& name) = 0;
  /// Replaces the file whole with `bytes`: an older file of that name is either
  /// left intact (on failure) or fully replaced, never truncated.
  virtual void replace(const std::string& name, std::string_view bytes) = 0;
  /// The same, with the bytes that `source` produces. By default they are
  /// gathered and handed to replace().
  virtual void replace_from(const std::string& name, const ByteSource& source);
  /// Replaces several files as one set: every file is produced whole before
  /// any of them replaces its older namesake, so a failure leaves all the older
  /// files as they were. By default the bytes are gathered, then handed to
  /// replace() in order.
  virtual void replace_all(const std::vector<FileWrite>& files);
};

/// A real folder on disk. Files are replaced by writing a temporary file in the
/// same folder and renaming it over the old one; a replaced file keeps its
/// permissions, a new one gets 0666 less the umask. An existing FIFO or
/// character device is written through, never replaced; a directory, a block
/// device or a socket in a file's place is refused. Every write holds the
/// folder's advisory lock (FolderLock) while it runs.
class DiskFolder : public Folder {
 public:
  explicit DiskFolder(std::filesystem::path path, WriteFunction write = {}, RenameFunction rename = {});
  ~DiskFolder() override;
  DiskFolder(DiskFolder&&) noexcept;
  DiskFolder& operator=(DiskFolder&&) noexcept;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path path_of(const std::string& name) const { return path_ / name; }

  /// Takes the folder's advisory lock for the rest of this object's life, so
  /// that a whole build runs while no other holds the folder; `waiting` is
  /// called when another holder makes it wait. Then removes the temporaries
  /// that interrupted runs left there. Taking it twice is taking it once.
  void lock(const std::function<void()>& waiting = {});

  bool exists(const std::string& name) const override;
  std::optional<std::string> read(const std::string& name) const override;
  void remove(const std::string& name) override;
  void replace(const std::string& name, std::string_view bytes) override;
  void replace_from(const std::string& name, const ByteSource& source) override;
  /// Writes every temporary, then renames them all with the interrupting
  /// signals held back; should a rename fail, the files already renamed get
  /// their older versions back. Every file must be new or a regular file.
  void replace_all(const std::vector<FileWrite>& files) override;

 private:
  class Turn;

  std::filesystem::path path_;
  WriteFunction write_;
  RenameFunction rename_;
  std::unique_ptr<FolderLock> lock_;
};

/// A folder held in memory: for tests, fuzzing and benchmarks, and for the
/// working copies of descriptions that must not be touched on disk.
class MemoryFolder : public Folder {
 public:
  bool exists(const std::string& name) const override;
  std::optional<std::string> read(const std::string& name) const override;
  void remove(const std::string& name) override;
  void replace(const std::string& name, std::string_view bytes) override;
  /// Each file made once, in place: a line image is some 20 MB.
  void replace_all(const std::vector<FileWrite>& files) override;

  const std::map<std::string, std::string>& files() const { return files_; }
  /// Names in the order they were last replaced.
  const std::vector<std::string>& write_order() const { return write_order_; }

 private:
  std::map<std::string, std::string> files_;
  std::vector<std::string> write_order_;
};

/// Reads the descriptions from one folder and writes outputs to another:
/// the command line compiles an author's files from memory copies, so the
/// parsers' deletions never reach the author's originals.
class SplitFolder : public Folder {
 public:
  SplitFolder(Folder& sources, Folder& outputs) : sources_(sources), outputs_(outputs) {}
  bool exists(const std::string& name) const override { return sources_.exists(name); }
  std::optional<std::string> read(const std::string& name) const override { return sources_.read(name); }
  void remove(const std::string& name) override { sources_.remove(name); }
  void replace(const std::string& name, std::string_view bytes) override { outputs_.replace(name, bytes); }
  void replace_from(const std::string& name, const ByteSource& source) override { outputs_.replace_from(name, source); }
  void replace_all(const std::vector<FileWrite>& files) override { outputs_.replace_all(files); }

 private:
  Folder& sources_;
  Folder& outputs_;
};

}  // namespace sb
