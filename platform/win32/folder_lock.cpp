/*
 * Keeps one process at a time working in a folder through an exclusive one-byte lock on a hidden
 * lock file there. The constructor tries the lock without waiting, calls `waiting` only when
 * another holder has it, then blocks until it is free; `held_` records success and the handle
 * stays open until destruction. `busy` probes the same lock and releases it at once.
 */
#include "platform/folder_lock.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace sb {
namespace {

HANDLE open_lock_file(const std::filesystem::path& folder) {
  const std::wstring file = win32::system_path(folder / std::string(kLockFileName));
  return CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
}

bool lock(HANDLE h, DWORD flags) {
  OVERLAPPED at{};
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &at) != 0;
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, const std::function<void()>& waiting) {
  HANDLE h = open_lock_file(folder);
  if (h == INVALID_HANDLE_VALUE) return;
  handle_ = h;
  if (lock(h, LOCKFILE_FAIL_IMMEDIATELY)) {
    held_ = true;
    return;
  }
  // Any failure other than a lock held elsewhere leaves `held_` false without waiting.
  if (GetLastError() == ERROR_LOCK_VIOLATION) {
    if (waiting) waiting();
    held_ = lock(h, 0);
  }
}

FolderLock::~FolderLock() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));  // closing releases the lock
}

bool FolderLock::busy(const std::filesystem::path& folder) {
  HANDLE h = open_lock_file(folder);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool taken = !lock(h, LOCKFILE_FAIL_IMMEDIATELY) && GetLastError() == ERROR_LOCK_VIOLATION;
  CloseHandle(h);
  return taken;
}

}  // namespace sb
