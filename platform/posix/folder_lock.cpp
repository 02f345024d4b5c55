/*
 * Implements FolderLock with flock on a descriptor of the folder itself, so nothing is created
 * inside it, and the lock lasts as long as the descriptor does.
 */
#include "platform/folder_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace sb {
namespace {

int open_folder(const std::filesystem::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

/// flock, retried when a signal interrupts it.
int lock(int fd, int operation) {
  int result = 0;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

FolderLock::FolderLock(const std::filesystem::path& folder, const std::function<void()>& waiting) {
  fd_ = open_folder(folder);
  if (fd_ < 0) return;
  // Trying without blocking first tells whether another holder has the folder, so waiting is
  // called only then.
  if (lock(fd_, LOCK_EX | LOCK_NB) == 0) {
    held_ = true;
    return;
  }
  // Any other failure, such as a file system without flock, leaves the folder unlocked.
  if (errno == EWOULDBLOCK) {
    if (waiting) waiting();
    held_ = lock(fd_, LOCK_EX) == 0;
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

bool FolderLock::busy(const std::filesystem::path& folder) {
  const int fd = open_folder(folder);
  if (fd < 0) return false;
  // Only EWOULDBLOCK counts as busy; a lock taken here is released by the close.
  const bool taken = lock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return taken;
}


}  // namespace sb
