#include "platform/temporaries.h"

#include <array>
#include <atomic>
#include <cstring>
#include <windows.h>

#include "platform/win32/wide_text.h"

namespace sb {
namespace {

/// A run has at most a few temporaries at once: three files and their backups.
constexpr std::size_t kSlots = 32;
constexpr std::size_t kLongestPath = 32768;

enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[kLongestPath] = {};
};

// The one process-wide table (see the header): the console's handler runs on
// a thread of its own and learns from it which files to remove.
std::array<Slot, kSlots> g_temporaries;
// Set-wide renames in progress: the handler waits for them to end.
std::atomic<int> g_held{0};

/// Ctrl-C and Ctrl-Break end the run as SIGINT does elsewhere (130); closing
/// the console, logging off and shutting down as SIGHUP (129).
BOOL WINAPI remove_and_exit(DWORD event) {
  while (g_held.load() > 0) Sleep(1);
  for (Slot& slot : g_temporaries) {
    if (slot.state.load() == kLive) DeleteFileW(win32::system_path(win32::wide(slot.path)).c_str());
  }
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  ExitProcess(interrupt ? 130 : 129);
}

}  // namespace

void remember_temporary(const std::string& path) {
  if (path.size() >= kLongestPath) return;
  for (Slot& slot : g_temporaries) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kLive);
    return;
  }
}

void forget_temporary(const std::string& path) {
  for (Slot& slot : g_temporaries) {
    if (slot.state.load() == kLive && path == slot.path) {
      slot.state.store(kFree);
      return;
    }
  }
}

void remove_temporaries_on_signals() { SetConsoleCtrlHandler(remove_and_exit, TRUE); }

SignalsHeld::SignalsHeld() { g_held.fetch_add(1); }

SignalsHeld::~SignalsHeld() { g_held.fetch_sub(1); }

}  // namespace sb
