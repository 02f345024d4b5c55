#pragma once
// The exit statuses of a run, shared by every way of running the program.

namespace sb {

enum ExitStatus : int {
  kExitClean = 0,
  kExitFatal = 1,     ///< " Errore n. " shown, or a platform failure
  kExitUsage = 2,     ///< the command line was wrong
  kExitRecorded = 3,  ///< the build ran through but recorded a fault
};

}  // namespace sb
