#pragma once
// Tells when files are saved: through the system's notices on the folders that
// hold them (inotify, ReadDirectoryChangesW), or, where the system refuses
// that, by looking at their size, times and inode at a fixed interval. Editors
// save in many ways (in place, or a new file renamed over the old one), so the
// folder is watched, not the file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/wake_handle.h"

namespace sb {

class FileWatcher {
 public:
  enum class Mode { kNotify, kPolling };
  enum class Wake { kChanged, kInterrupted, kTimeout };

  /// Watches `files`, which need not exist yet. kNotify falls back to polling
  /// every `interval` when the system's notices are not available.
  explicit FileWatcher(std::vector<std::filesystem::path> files, Mode mode = Mode::kNotify,
                       std::chrono::milliseconds interval = std::chrono::milliseconds(200));
  ~FileWatcher();
  FileWatcher(const FileWatcher&) = delete;
  FileWatcher& operator=(const FileWatcher&) = delete;

  Mode mode() const;

  /// Waits up to `timeout` for a watched file to be written, created, renamed
  /// into place, removed or given other permissions, for its folder to go or
  /// come back, or for `interrupt` (unless kNoWakeHandle) to be readable or set.
  Wake wait(std::chrono::milliseconds timeout, WakeHandle interrupt = kNoWakeHandle);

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
  Wake wait_notify(std::chrono::milliseconds timeout, WakeHandle interrupt);
  Wake wait_polling(std::chrono::milliseconds timeout, WakeHandle interrupt);

  std::vector<std::filesystem::path> files_;
  std::vector<Stamp> stamps_;
  std::chrono::milliseconds interval_;
#if defined(_WIN32)
  class FolderWatch;  ///< one folder opened for its notices, with a read pending
  std::vector<std::unique_ptr<FolderWatch>> watches_;  ///< one per folder
  std::vector<std::size_t> watch_of_file_;            ///< the watch of each file's folder
  bool notifying_ = false;
#else
  int notify_fd_ = -1;
  std::vector<int> watches_;        ///< one per folder
  std::vector<int> watch_of_file_;  ///< the watch of each file's folder
#endif
  bool folders_lost_ = false;  ///< a watched folder was removed or renamed away
};

}  // namespace sb
