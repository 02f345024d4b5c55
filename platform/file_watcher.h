#pragma once
// Tells when files are saved: through inotify on the folders that hold them,
// or, where the system refuses that, by looking at their size, time and inode
// at a fixed interval. Editors save in many ways (in place, or a new file
// renamed over the old one), so the folder is watched, not the file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sb {

class FileWatcher {
 public:
  enum class Mode { kNotify, kPolling };
  enum class Wake { kChanged, kInterrupted, kTimeout };

  /// Watches `files`, which need not exist yet. kNotify falls back to polling
  /// every `interval` when inotify is not available.
  explicit FileWatcher(std::vector<std::filesystem::path> files, Mode mode = Mode::kNotify,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(200));
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  Mode mode() const { return notify_fd_ >= 0 ? Mode::kNotify : Mode::kPolling; }

  /// Waits up to `timeout` for a watched file to be written, created, renamed
  /// into place, removed or given other permissions, for its folder to go or
  /// come back, or for `interrupt_fd` (if not -1) to become readable.
  Wake wait(std::chrono::milliseconds timeout, int interrupt_fd = -1);

 private:
  /// What polling compares: a save changes at least one of these.
  struct Stamp {
    bool exists = false;
    std::uint32_t mode = 0;
    std::int64_t size = 0, mtime_ns = 0, ctime_ns = 0;
    std::uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
  };
  static Stamp stamp_of(const std::filesystem::path& file);
  bool start_notify();
  bool add_watches();
  void lose_watches();
  bool read_notify_events();
  bool stamps_changed();
  Wake wait_notify(std::chrono::milliseconds timeout, int interrupt_fd);
  Wake wait_polling(std::chrono::milliseconds timeout, int interrupt_fd);

  std::vector<std::filesystem::path> files_;
  std::vector<Stamp> stamps_;
  std::chrono::milliseconds interval_;
  int notify_fd_ = -1;
  std::vector<int> watches_;        ///< one per folder
  std::vector<int> watch_of_file_;  ///< the watch of each file's folder
  bool folders_lost_ = false;       ///< a watched folder was removed or renamed away
};

}  // namespace sb
