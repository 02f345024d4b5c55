#include "platform/stop_signals.h"

#include <atomic>
#include <csignal>
#include <windows.h>

#include "platform/folder.h"
#include "platform/win32/wide_text.h"

namespace sb {
namespace {

/// The console calls its handlers with no context: the one StopSignals alive
/// is found here. Its event is set by the handler; `stop_done` is set once the
/// loop has cleaned up, so that closing the console waits for that.
struct StopRecord {
  std::atomic<HANDLE> event{nullptr};
  std::atomic<HANDLE> done{nullptr};
  std::atomic<int> signal{0};
};
StopRecord g_stop;

/// Windows ends the process a few seconds after a close, logoff or shutdown
/// handler returns; the loop has until then to stop and clean up.
constexpr DWORD kCloseGraceMs = 4000;

BOOL WINAPI hand_over_stop(DWORD event) {
  const HANDLE stop = g_stop.event.load();
  if (stop == nullptr) return FALSE;  // no loop waits: the run ends as usual
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  int expected = 0;
  g_stop.signal.compare_exchange_strong(expected, interrupt ? SIGINT : SIGTERM);
  SetEvent(stop);
  if (!interrupt) {
    if (const HANDLE done = g_stop.done.load()) WaitForSingleObject(done, kCloseGraceMs);
  }
  return TRUE;
}

}  // namespace

StopSignals::StopSignals() {
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr || done == nullptr) {
    const DWORD error = GetLastError();
    if (event) CloseHandle(event);
    if (done) CloseHandle(done);
    throw PlatformFailure("cannot wait for the stop signals: " + win32::system_message(error));
  }
  g_stop.signal.store(0);
  g_stop.done.store(done);
  g_stop.event.store(event);
  // Called before the handler that removes the temporaries and ends the run.
  if (!SetConsoleCtrlHandler(hand_over_stop, TRUE)) {
    const DWORD error = GetLastError();
    g_stop.event.store(nullptr);
    g_stop.done.store(nullptr);
    CloseHandle(event);
    CloseHandle(done);
    throw PlatformFailure("cannot wait for the stop signals: " + win32::system_message(error));
  }
  handle_ = event;
}

StopSignals::~StopSignals() {
  SetConsoleCtrlHandler(hand_over_stop, FALSE);
  g_stop.event.store(nullptr);
  const HANDLE done = g_stop.done.exchange(nullptr);
  // A close handler still waiting lets the system end the process now.
  SetEvent(done);
  CloseHandle(done);
  CloseHandle(static_cast<HANDLE>(handle_));
}

int StopSignals::take() {
  if (WaitForSingleObject(static_cast<HANDLE>(handle_), 0) != WAIT_OBJECT_0) return 0;
  ResetEvent(static_cast<HANDLE>(handle_));
  return g_stop.signal.exchange(0);
}

}  // namespace sb
