#pragma once
// The temporary files of this run, so that an interrupted run removes them.
//
// Process-wide mutable state, as little as the handlers need: a signal handler
// cannot be handed anything, so it finds the temporaries in a fixed table that
// it reads without locks or allocation and acts on with unlink only, and the
// number of sets being renamed, on whichever thread, in one atomic count.

#include <csignal>
#include <string>
#include <string_view>

namespace sb {

/// What every temporary file of the program is called: "." + the name of the
/// file it will replace + this tag + six letters or digits. Nothing else is
/// ever removed as a stale temporary.
inline constexpr std::string_view kTemporaryTag = ".scenario_builder-";
inline constexpr std::size_t kTemporarySuffixLength = 6;

/// True when a file name follows the pattern of the program's temporaries.
bool is_temporary_name(std::string_view name);

/// Adds a temporary just created; removed by the signal handlers until forgotten.
/// A full table (more temporaries at once than any run makes) leaves it to the
/// next run's sweep.
void remember_temporary(const std::string& path);
/// The temporary was renamed or deleted.
void forget_temporary(const std::string& path);

/// On SIGINT, SIGTERM and SIGHUP: removes the remembered temporaries and ends
/// the run by the same signal (the shell then reports 130, 143 or 129). A
/// signal that was ignored when the program started stays ignored.
void remove_temporaries_on_signals();

/// Holds back SIGINT, SIGTERM and SIGHUP while it lives, so that the renames of
/// a set of files run to their end; a signal that came meanwhile acts after.
/// On every thread: a signal taken by another thread waits for the sets under
/// way to end before it removes the temporaries, and no set starts after it.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
#if !defined(_WIN32)
  sigset_t saved_;  ///< the mask before
#endif
};

/// True once an interrupting signal has begun to end the run.
bool run_is_ending();

}  // namespace sb
