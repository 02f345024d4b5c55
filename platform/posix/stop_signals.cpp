/*
 * Blocks SIGINT and SIGTERM and receives them through a non-blocking signalfd, so a loop can wait
 * on the descriptor and take the signal when it chooses. The destructor closes the descriptor and
 * puts back the mask saved at construction.
 */
#include "platform/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/folder.h"

namespace sb {
namespace {

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

StopSignals::StopSignals() {
  const sigset_t set = stop_set();
  if (const int error = pthread_sigmask(SIG_BLOCK, &set, &saved_mask_); error != 0) {
    throw PlatformFailure("cannot block the stop signals: " + std::string(std::strerror(error)));
  }
  handle_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (handle_ < 0) {
    const int error = errno;
    // The block is undone before throwing, because no destructor runs for a constructor that
    // throws.
    pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
    throw PlatformFailure("cannot wait for the stop signals: " + std::string(std::strerror(error)));
  }
}

StopSignals::~StopSignals() {
  ::close(handle_);
  pthread_sigmask(SIG_SETMASK, &saved_mask_, nullptr);
}

int StopSignals::take() {
  signalfd_siginfo info{};
  const ssize_t n = ::read(handle_, &info, sizeof info);
  // A failed or short read, such as EAGAIN when nothing is pending, gives 0.
  return n == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}

}  // namespace sb
