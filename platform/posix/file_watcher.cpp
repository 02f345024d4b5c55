#include "platform/file_watcher.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sb {
namespace {

using Clock = std::chrono::steady_clock;

/// The events of a save: in place (close after writing), by rename, by a new
/// file, a removal that a later event will follow, or a change of permissions
/// (a file that could not be read may now be).
constexpr std::uint32_t kSaveEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_ATTRIB;
/// The folder itself removed or renamed away: the watch is lost with it.
constexpr std::uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;

std::filesystem::path folder_of(const std::filesystem::path& file) {
  return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

}  // namespace

FileWatcher::FileWatcher(std::vector<std::filesystem::path> files, Mode mode, std::chrono::milliseconds interval)
    : files_(std::move(files)), interval_(std::max(interval, std::chrono::milliseconds(1))) {
  for (const auto& f : files_) stamps_.push_back(stamp_of(f));
  if (mode == Mode::kNotify && !start_notify()) {
    if (notify_fd_ >= 0) ::close(notify_fd_);
    notify_fd_ = -1;
  }
}

FileWatcher::~FileWatcher() {
  if (notify_fd_ >= 0) ::close(notify_fd_);
}

FileWatcher::Mode FileWatcher::mode() const { return notify_fd_ >= 0 ? Mode::kNotify : Mode::kPolling; }

FileWatcher::Stamp FileWatcher::stamp_of(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  return {true, static_cast<std::uint32_t>(st.st_mode), static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
          static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
          static_cast<std::uint64_t>(st.st_ino)};
}

bool FileWatcher::start_notify() {
  notify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return notify_fd_ >= 0 && add_watches();
}

bool FileWatcher::add_watches() {
  watches_.clear();
  watch_of_file_.clear();
  for (const auto& f : files_) {
    const int wd = inotify_add_watch(notify_fd_, folder_of(f).c_str(), kSaveEvents | IN_DELETE_SELF | IN_MOVE_SELF);
    if (wd < 0) return false;
    if (std::find(watches_.begin(), watches_.end(), wd) == watches_.end()) watches_.push_back(wd);
    watch_of_file_.push_back(wd);
  }
  return true;
}

void FileWatcher::lose_watches() {
  // A folder renamed away keeps its watch: drop every one, so that the
  // folders are watched again by name once they are back.
  for (const int wd : watches_) inotify_rm_watch(notify_fd_, wd);
  watches_.clear();
  watch_of_file_.assign(files_.size(), -1);
  folders_lost_ = true;
}

bool FileWatcher::read_notify_events() {
  alignas(inotify_event) std::array<char, 16384> buffer{};
  bool changed = false;
  for (;;) {
    const ssize_t n = ::read(notify_fd_, buffer.data(), buffer.size());
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      const std::string name = event->len > 0 ? std::string(event->name) : std::string();
      const bool watched = std::find(watches_.begin(), watches_.end(), event->wd) != watches_.end();
      if ((event->mask & IN_Q_OVERFLOW) != 0) changed = true;
      if (watched && (event->mask & kFolderGone) != 0) {
        lose_watches();
        changed = true;
      }
      for (std::size_t i = 0; i < files_.size(); ++i) {
        if (watch_of_file_[i] == event->wd && files_[i].filename() == name) changed = true;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return changed;
}

FileWatcher::Wake FileWatcher::wait(std::chrono::milliseconds timeout, int interrupt_fd) {
  return notify_fd_ >= 0 ? wait_notify(timeout, interrupt_fd) : wait_polling(timeout, interrupt_fd);
}

FileWatcher::Wake FileWatcher::wait_notify(std::chrono::milliseconds timeout, int interrupt_fd) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // A folder removed is looked for at each interval until it is back; its
    // files may have been written before it was watched again.
    if (folders_lost_ && add_watches()) {
      folders_lost_ = false;
      return Wake::kChanged;
    }
    const int wait_ms = folders_lost_ ? std::min(remaining_ms(deadline), static_cast<int>(interval_.count()))
                                      : remaining_ms(deadline);
    std::array<pollfd, 2> fds{{{notify_fd_, POLLIN, 0}, {interrupt_fd, POLLIN, 0}}};
    const int n = ::poll(fds.data(), interrupt_fd >= 0 ? 2 : 1, wait_ms);
    if (n < 0 && errno != EINTR) return Wake::kTimeout;
    if (n > 0 && (fds[1].revents & POLLIN) != 0) return Wake::kInterrupted;
    // Events of other files in the same folder do not count.
    if (n > 0 && (fds[0].revents & POLLIN) != 0 && read_notify_events()) return Wake::kChanged;
    if (Clock::now() >= deadline) return Wake::kTimeout;
  }
}

FileWatcher::Wake FileWatcher::wait_polling(std::chrono::milliseconds timeout, int interrupt_fd) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (stamps_changed()) return Wake::kChanged;
    const int left = remaining_ms(deadline);
    if (left == 0) return Wake::kTimeout;
    pollfd fd{interrupt_fd, POLLIN, 0};
    const int n = ::poll(&fd, interrupt_fd >= 0 ? 1 : 0, std::min(left, static_cast<int>(interval_.count())));
    if (n > 0 && (fd.revents & POLLIN) != 0) return Wake::kInterrupted;
  }
}

}  // namespace sb
