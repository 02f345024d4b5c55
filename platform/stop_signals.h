#pragma once
// Ctrl-C and `kill` as something a loop can wait for: the interrupt and
// terminate signals are blocked and delivered through a file descriptor, so a
// long-running command stops at a point of its own choosing and cleans up.

#include <csignal>

namespace sb {

/// Blocks SIGINT and SIGTERM in the calling thread (and every thread it starts
/// afterwards) for its lifetime, and hands them out through `fd()`.
class StopSignals {
 public:
  /// Throws PlatformFailure when the system refuses.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// Readable once a stop signal has arrived; for poll().
  int fd() const { return fd_; }
  /// The signal that arrived (consuming it), or 0 when none is pending.
  int take();

 private:
  int fd_ = -1;
  sigset_t saved_mask_{};  ///< the caller's mask, restored on destruction
};

}  // namespace sb
