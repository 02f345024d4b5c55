#include "platform/temporaries.h"

#include <array>
#include <pthread.h>
#include <unistd.h>

#include "platform/temporary_table.h"

namespace sb {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

void unlink_temporary(const char* path) { ::unlink(path); }

extern "C" void remove_and_die(int signal_number) {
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
}

SignalsHeld::~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace sb
