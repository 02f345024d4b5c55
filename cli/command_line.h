#pragma once
// The command line: no arguments runs the default build; subcommands serve
// authors of their own scenarios.

#include <iosfwd>

namespace sb {

/// Runs the program as invoked and returns its exit status.
int run_command_line(int argc, char** argv, std::ostream& out, std::ostream& err);

/// The default build of the embedded scenario into the program folder.
int run_default_build(std::ostream& err);

}  // namespace sb
