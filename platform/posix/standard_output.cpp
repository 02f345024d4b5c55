/*
 * Before any report is written, puts /dev/null on each standard descriptor that is closed and
 * records whether standard output was one of them; it also tells whether a path names the same
 * file as standard output.
 */
#include "platform/standard_output.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/standard_streams.h"

namespace sb {
namespace {

bool is_closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

/// Puts /dev/null on a closed descriptor 0, 1 or 2; true when it was closed.
bool fill_if_closed(int fd) {
  if (!is_closed(fd)) return false;
  const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  // When open returned fd itself, the lowest free descriptor was the closed one, so /dev/null
  // already sits in place and must stay open.
  if (null >= 0 && null != fd) {
    ::dup2(null, fd);
    ::close(null);
  }
  return true;
}

}  // namespace

StandardStreams prepare_standard_streams() {
  fill_if_closed(STDIN_FILENO);
  const bool closed = fill_if_closed(STDOUT_FILENO);
  fill_if_closed(STDERR_FILENO);
  return {closed, 0};
}

void restore_standard_streams(const StandardStreams&) {}

bool is_standard_output(const std::filesystem::path& path) {
  struct stat file {};
  struct stat out {};
  if (::stat(path.c_str(), &file) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
  return file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

}  // namespace sb
