#include "platform/temporaries.h"

#include <array>
#include <atomic>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "platform/temporary_table.h"

namespace sb {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// The handler may run on any thread of the run, not only on one that holds
// the signals back: it lets the sets under way on the others end first.
std::atomic<int> g_held{0};
std::atomic<bool> g_ending{false};

/// Longest wait for them: a renaming thread that needs a lock the interrupted
/// one holds would otherwise keep the run from ever ending.
constexpr int kLongestWaitMs = 2000;

void nap_a_millisecond() {
  const timespec millisecond{0, 1000000};
  ::nanosleep(&millisecond, nullptr);
}

void unlink_temporary(const char* path) { ::unlink(path); }

extern "C" void remove_and_die(int signal_number) {
  g_ending.store(true);
  for (int waited = 0; g_held.load() > 0 && waited < kLongestWaitMs; ++waited) nap_a_millisecond();
  for_each_remembered_temporary(unlink_temporary);
  // Die by the same signal, so that whoever started the run sees it.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kSignals) sigaddset(&set, s);
  return set;
}

}  // namespace

void remove_temporaries_on_signals() {
  for (int s : kSignals) {
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = remove_and_die;
    action.sa_mask = handled_signals();  // one handler at a time
    ::sigaction(s, &action, nullptr);
  }
}

SignalsHeld::SignalsHeld() {
  const sigset_t held = handled_signals();
  ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
  g_held.fetch_add(1);
  if (!g_ending.load()) return;
  // The run is ending on another thread: start no renames, let it end the process.
  g_held.fetch_sub(1);
  for (;;) nap_a_millisecond();
}

SignalsHeld::~SignalsHeld() {
  g_held.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

bool run_is_ending() { return g_ending.load(); }

}  // namespace sb
