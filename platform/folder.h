#pragma once
// The folder a build reads its descriptions from and writes its files into.
// The build only ever needs whole files: read one, write one whole, delete one.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

/// A file that could not be created, written, renamed, read or deleted.
/// what() is one line naming the file and the system's reason.
class PlatformFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Receives a file's bytes piece by piece, in order.
using ByteSink = std::function<void(std::string_view)>;
/// Produces a file's bytes into a sink: large files need not be held whole.
using ByteSource = std::function<void(const ByteSink&)>;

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
};

/// Low-level write used by DiskFolder; a seam so that tests can make writes fail.
/// Returns the number of bytes written, or -1 with errno set.
using WriteFunction = std::function<long(int fd, const char* data, unsigned long size)>;

/// A real folder on disk. Files are replaced by writing a temporary file in the
/// same folder and renaming it over the old one.
class DiskFolder : public Folder {
 public:
  explicit DiskFolder(std::filesystem::path path, WriteFunction write = {});
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path path_of(const std::string& name) const { return path_ / name; }

  bool exists(const std::string& name) const override;
  std::optional<std::string> read(const std::string& name) const override;
  void remove(const std::string& name) override;
  void replace(const std::string& name, std::string_view bytes) override;
  void replace_from(const std::string& name, const ByteSource& source) override;

 private:
  std::filesystem::path path_;
  WriteFunction write_;
};

/// A folder held in memory: for tests, fuzzing and benchmarks, and for the
/// working copies of descriptions that must not be touched on disk.
class MemoryFolder : public Folder {
 public:
  bool exists(const std::string& name) const override;
  std::optional<std::string> read(const std::string& name) const override;
  void remove(const std::string& name) override;
  void replace(const std::string& name, std::string_view bytes) override;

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

 private:
  Folder& sources_;
  Folder& outputs_;
};

}  // namespace sb
