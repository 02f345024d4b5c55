#pragma once
// Ctrl-C and `kill` as something a loop can wait for: a long-running command
// stops at a point of its own choosing and cleans up. On POSIX the interrupt
// and terminate signals are blocked and delivered through a descriptor; on
// Windows a console control handler (Ctrl-C, Ctrl-Break, closing the console)
// sets an event.

#include <csignal>

#include "platform/wake_handle.h"

namespace sb {

/// Holds the stop signals back from ending the process while it lives and
/// hands them out through `handle()`. POSIX: SIGINT and SIGTERM are blocked in
/// the calling thread (and every thread it starts afterwards).
class StopSignals {
 public:
  /// Throws PlatformFailure when the system refuses.
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  /// Readable (POSIX) or set (Windows) once a stop signal has arrived.
  WakeHandle handle() const { return handle_; }
  /// The signal that arrived (consuming it), or 0 when none is pending. On
  /// Windows Ctrl-C and Ctrl-Break are SIGINT, the console's end SIGTERM.
  int take();

 private:
  WakeHandle handle_ = kNoWakeHandle;
#if !defined(_WIN32)
  sigset_t saved_mask_{};  ///< the caller's mask, restored on destruction
#endif
};

}  // namespace sb
