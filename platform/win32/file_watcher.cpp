/*
 * Waits until a watched file may have changed, an interrupt handle is set, or a timeout passes. In
 * notify mode each distinct parent folder gets one FolderWatch with an overlapped
 * ReadDirectoryChangesW read always pending, and wait_notify waits on their events in slices of
 * one interval, keeping only notices that name a watched file. A folder that vanishes drops every
 * watch until all folders open again. In polling mode, or when any watch fails at construction,
 * wait_polling asks stamps_changed() once per interval.
 */
#include "platform/file_watcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <windows.h>

#include "platform/win32/wide_text.h"

namespace sb {
namespace {

using Clock = std::chrono::steady_clock;

/// The changes of a save: a name that comes or goes (a new file, a rename, a
/// removal), a write, a new size or new attributes (a file that could not be
/// read may now be).
constexpr DWORD kSaveChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                               FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SECURITY;

std::filesystem::path folder_of_watched(const std::filesystem::path& file) {
  // A bare file name lives in the current folder, so that folder is watched as ".".
  return file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
}

DWORD remaining_ms_of(Clock::time_point deadline) {
  // A deadline already passed gives 0; the upper clamp keeps the value far below INFINITE, so it
  // can never mean wait forever.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<DWORD>(std::clamp<long long>(left, 0, 1 << 30));
}

/// File names compare as Windows compares them: without regard to case.
bool same_file_name(std::wstring_view a, std::wstring_view b) {
  // The TRUE argument makes the ordinal comparison ignore case, so "Data.TXT" matches "data.txt".
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

/// A folder opened for its change notices, with one read always pending.
class FileWatcher::FolderWatch {
 public:
  explicit FolderWatch(const std::filesystem::path& folder) : folder_(folder) {
    // A folder can only be opened with FILE_FLAG_BACKUP_SEMANTICS; full sharing lets others keep
    // creating, renaming and deleting inside it, and FILE_FLAG_OVERLAPPED allows the pending read.
    handle_ = CreateFileW(win32::system_path(folder).c_str(), FILE_LIST_DIRECTORY,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    // A manual-reset event: it stays set until start() resets it, so a finished read is not missed
    // between waits.
    overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ok_ = handle_ != INVALID_HANDLE_VALUE && overlapped_.hEvent != nullptr && start();
  }
  ~FolderWatch() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      // The pending read is cancelled and waited for before closing, because the system writes
      // into buffer_ and overlapped_ until it completes.
      CancelIoEx(handle_, &overlapped_);
      DWORD ignored = 0;
      if (pending_) GetOverlappedResult(handle_, &overlapped_, &ignored, TRUE);
      CloseHandle(handle_);
    }
    if (overlapped_.hEvent) CloseHandle(overlapped_.hEvent);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool ok() const { return ok_; }
  const std::filesystem::path& folder() const { return folder_; }
  HANDLE event() const { return overlapped_.hEvent; }

  /// The names the finished read reports, then the next read started. False
  /// when the folder can no longer be watched (removed or renamed away).
  /// `overflow` tells that the system lost count of what changed.
  bool collect(std::vector<std::wstring>& names, bool& overflow) {
    DWORD n = 0;
    pending_ = false;
    if (!GetOverlappedResult(handle_, &overlapped_, &n, FALSE)) return false;
    // A read that completes with no bytes means the notices did not fit in the buffer, so the
    // caller must assume anything changed.
    if (n == 0) overflow = true;
    for (DWORD at = 0; n > 0 && at + sizeof(FILE_NOTIFY_INFORMATION) <= n;) {
      FILE_NOTIFY_INFORMATION info{};
      // Only the fixed header is copied into an aligned struct; the name is cut to the bytes
      // actually returned, so a bad length cannot read past n.
      std::memcpy(&info, buffer_.data() + at, offsetof(FILE_NOTIFY_INFORMATION, FileName));
      const std::size_t length = std::min<std::size_t>(info.FileNameLength, n - at - offsetof(FILE_NOTIFY_INFORMATION, FileName));
      std::wstring name(length / sizeof(wchar_t), L'\0');
      std::memcpy(name.data(), buffer_.data() + at + offsetof(FILE_NOTIFY_INFORMATION, FileName),
                  name.size() * sizeof(wchar_t));
      names.push_back(std::move(name));
      // A NextEntryOffset of 0 marks the last record; otherwise it is the step to the next, e.g. a
      // record at 0 with offset 40 is followed by one at 40.
      if (info.NextEntryOffset == 0) break;
      at += info.NextEntryOffset;
    }
    return start() && still_there();
  }

  /// A folder removed while open may send nothing more: it is looked up by name.
  bool still_there() const {
    const DWORD attributes = GetFileAttributesW(win32::system_path(folder_).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

 private:
  bool start() {
    // The event is reset before the read is issued, so a set event can only mean that this read
    // finished.
    ResetEvent(overlapped_.hEvent);
    pending_ = ReadDirectoryChangesW(handle_, buffer_.data(), static_cast<DWORD>(buffer_.size()), FALSE,
                                     kSaveChanges, nullptr, &overlapped_, nullptr) != 0;
    return pending_;
  }
  std::filesystem::path folder_;
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped_{};
  alignas(DWORD) std::array<char, 16384> buffer_{};
  bool pending_ = false;
  bool ok_ = false;
};

FileWatcher::FileWatcher(std::vector<std::filesystem::path> files, Mode mode, std::chrono::milliseconds interval)
    : files_(std::move(files)), interval_(std::max(interval, std::chrono::milliseconds(1))) {
  for (const auto& f : files_) stamps_.push_back(stamp_of(f));
  notifying_ = mode == Mode::kNotify && add_watches();
  // If any folder could not be watched, every watch is dropped and the watcher polls instead.
  if (!notifying_) watches_.clear();
}

FileWatcher::~FileWatcher() = default;

FileWatcher::Mode FileWatcher::mode() const { return notifying_ ? Mode::kNotify : Mode::kPolling; }

FileWatcher::Stamp FileWatcher::stamp_of(const std::filesystem::path& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // A file that cannot be looked up, such as a missing one, gets a default-constructed Stamp.
  if (!GetFileAttributesExW(win32::system_path(file).c_str(), GetFileExInfoStandard, &data)) return {};
  const auto time = [](const FILETIME& t) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  return {true, static_cast<std::uint32_t>(data.dwFileAttributes),
          static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow),
          time(data.ftLastWriteTime), time(data.ftCreationTime), 0};
}

bool FileWatcher::add_watches() {
  watches_.clear();
  watch_of_file_.clear();
  for (const auto& f : files_) {
    // Files in the same folder share one watch, e.g. a/x and a/y both map to index 0; folders
    // compare lexically, so the same folder spelled two ways gets two watches.
    const std::filesystem::path folder = folder_of_watched(f);
    const auto found = std::find_if(watches_.begin(), watches_.end(),
                                    [&](const auto& w) { return w->folder() == folder; });
    if (found != watches_.end()) {
      watch_of_file_.push_back(static_cast<std::size_t>(found - watches_.begin()));
      continue;
    }
    auto watch = std::make_unique<FolderWatch>(folder);
    // One folder that cannot be opened fails the whole set; the watches made so far are left for
    // the caller to clear.
    if (!watch->ok()) return false;
    watch_of_file_.push_back(watches_.size());
    watches_.push_back(std::move(watch));
  }
  return true;
}

void FileWatcher::lose_watches() {
  watches_.clear();
  watch_of_file_.clear();
  folders_lost_ = true;
}

FileWatcher::Wake FileWatcher::wait(std::chrono::milliseconds timeout, WakeHandle interrupt) {
  return notifying_ ? wait_notify(timeout, interrupt) : wait_polling(timeout, interrupt);
}

FileWatcher::Wake FileWatcher::wait_notify(std::chrono::milliseconds timeout, WakeHandle interrupt) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // A folder removed is looked for at each interval until it is back; its
    // files may have been written before it was watched again.
    if (folders_lost_) {
      if (add_watches()) {
        folders_lost_ = false;
        return Wake::kChanged;
      }
      // A rebuild that fails clears its partial watches, so this pass waits only on the interrupt,
      // or sleeps, for one interval.
      watches_.clear();
    }
    std::vector<HANDLE> events;
    // The interrupt goes first, so result index 0 is the interrupt and the folder events follow
    // from 1.
    if (interrupt != kNoWakeHandle) events.push_back(static_cast<HANDLE>(interrupt));
    for (const auto& w : watches_) events.push_back(w->event());
    // In slices of one interval: between them the folders are looked up.
    const DWORD wait_ms = std::min(remaining_ms_of(deadline), static_cast<DWORD>(interval_.count()));
    // WaitForMultipleObjects cannot take zero handles, so with neither interrupt nor watches a
    // plain sleep stands in for the wait.
    const DWORD woke = events.empty() ? (Sleep(wait_ms), WAIT_TIMEOUT)
                                      : WaitForMultipleObjects(static_cast<DWORD>(events.size()), events.data(),
                                                               FALSE, wait_ms);
    if (woke == WAIT_FAILED) return Wake::kTimeout;
    // After a quiet slice each watched folder is looked up by name; if any one is missing, every
    // watch is dropped and a change is reported.
    if (woke == WAIT_TIMEOUT && !folders_lost_) {
      const bool gone = std::any_of(watches_.begin(), watches_.end(), [](const auto& w) { return !w->still_there(); });
      if (gone) {
        lose_watches();
        return Wake::kChanged;
      }
    }
    // With several handles set, the wait reports the lowest index, so a set interrupt wins over a
    // folder notice.
    if (interrupt != kNoWakeHandle && woke == WAIT_OBJECT_0) return Wake::kInterrupted;
    const std::size_t first_watch = interrupt != kNoWakeHandle ? 1 : 0;
    // Only a result that names a watch event is handled, e.g. with an interrupt and two watches,
    // WAIT_OBJECT_0 + 2 gives watch index 1.
    if (woke >= WAIT_OBJECT_0 + first_watch && woke < WAIT_OBJECT_0 + events.size()) {
      const std::size_t index = woke - WAIT_OBJECT_0 - first_watch;
      std::vector<std::wstring> names;
      bool overflow = false;
      if (!watches_[index]->collect(names, overflow)) {
        lose_watches();
        return Wake::kChanged;
      }
      // Changes of other files in the same folder do not count.
      bool changed = overflow;
      // An overflow already counts as a change; otherwise any notice name that matches a watched
      // file's name, ignoring case, does.
      for (std::size_t i = 0; i < files_.size(); ++i) {
        if (watch_of_file_[i] != index) continue;
        const std::wstring own = files_[i].filename().wstring();
        for (const auto& name : names) changed = changed || same_file_name(name, own);
      }
      if (changed) return Wake::kChanged;
    }
    if (Clock::now() >= deadline) return Wake::kTimeout;
  }
}

FileWatcher::Wake FileWatcher::wait_polling(std::chrono::milliseconds timeout, WakeHandle interrupt) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (stamps_changed()) return Wake::kChanged;
    const DWORD left = remaining_ms_of(deadline);
    if (left == 0) return Wake::kTimeout;
    // A pause lasts one interval at most, e.g. 250 ms left with a 100 ms interval gives pauses of
    // 100, 100 and then 50.
    const DWORD pause = std::min(left, static_cast<DWORD>(interval_.count()));
    if (interrupt == kNoWakeHandle) {
      Sleep(pause);
    } else if (WaitForSingleObject(static_cast<HANDLE>(interrupt), pause) == WAIT_OBJECT_0) {
      return Wake::kInterrupted;
    }
  }
}

}  // namespace sb
