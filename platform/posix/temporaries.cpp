#include "platform/temporaries.h"

#include <array>
#include <atomic>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

#include <climits>

namespace sb {
namespace {

/// A run has at most a few temporaries at once: three files and their backups.
constexpr std::size_t kSlots = 32;

enum SlotState : int { kFree = 0, kFilling = 1, kLive = 2 };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the slots without locks");

// The one process-wide table (see the header): the signal handler's only way
// to learn which files to remove.
std::array<Slot, kSlots> g_temporaries;

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_and_die(int signal_number) {
  for (Slot& slot : g_temporaries) {
    if (slot.state.load() == kLive) ::unlink(slot.path);
  }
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


void remember_temporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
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
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace sb
