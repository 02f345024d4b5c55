#include "platform/temporaries.h"

#include <atomic>
#include <windows.h>

#include "platform/temporary_table.h"
#include "platform/win32/wide_text.h"

namespace sb {
namespace {

// Set-wide renames in progress: the handler waits for them to end.
std::atomic<int> g_held{0};
std::atomic<bool> g_ending{false};

void delete_temporary(const char* path) { DeleteFileW(win32::system_path(win32::wide(path)).c_str()); }

/// Ctrl-C and Ctrl-Break end the run as SIGINT does elsewhere (130); closing
/// the console, logging off and shutting down as SIGHUP (129).
BOOL WINAPI remove_and_exit(DWORD event) {
  g_ending.store(true);
  while (g_held.load() > 0) Sleep(1);
  for_each_remembered_temporary(delete_temporary);
  const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  ExitProcess(interrupt ? 130 : 129);
}

}  // namespace

void remove_temporaries_on_signals() { SetConsoleCtrlHandler(remove_and_exit, TRUE); }

SignalsHeld::SignalsHeld() {
  g_held.fetch_add(1);
  if (!g_ending.load()) return;
  // The run is ending: start no renames, let the handler end the process.
  g_held.fetch_sub(1);
  Sleep(INFINITE);
}

SignalsHeld::~SignalsHeld() { g_held.fetch_sub(1); }

bool run_is_ending() { return g_ending.load(); }

}  // namespace sb
