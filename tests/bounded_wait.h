#pragma once
// Waits of the tests on a program they started, each with a deadline: a hung
// program fails its test with one line instead of holding the whole suite.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sb::test {

/// How long one run of the program may take before its test gives up on it.
/// The sanitizer build runs some thirty times slower.
#ifdef SB_SANITIZED_BUILD
inline constexpr std::chrono::seconds kProgramDeadline{600};
#else
inline constexpr std::chrono::seconds kProgramDeadline{120};
#endif

/// Milliseconds left until `deadline`, at least 0.
inline int millis_left(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

/// Waits until `fd` has something to read (or its end); false at the deadline.
inline bool readable_before(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, millis_left(deadline));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return true;  // let the read that follows say what is wrong
  }
}

/// Reaps the child `pid`: its raw wait status, or nothing when it did not end
/// by the deadline (it is then killed with its process group, and reaped).
inline std::optional<int> reap_before(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  int raw = 0;
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool ended = true;
  if (pidfd >= 0) {
    ended = readable_before(pidfd, deadline);
    ::close(pidfd);
  } else {
    // No process descriptors: ask again and again, a few milliseconds apart.
    while ((ended = ::waitpid(pid, &raw, WNOHANG) == pid) == false && millis_left(deadline) > 0) {
      pollfd none{-1, 0, 0};
      ::poll(&none, 0, 5);
    }
    if (ended) return raw;
  }
  if (!ended) {
    ::kill(-pid, SIGKILL);  // the child leads its own group; a shell's children go too
    ::kill(pid, SIGKILL);
  }
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  if (!ended) return std::nullopt;
  return raw;
}

}  // namespace sb::test
