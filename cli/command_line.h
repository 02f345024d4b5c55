#pragma once
// The command line: no arguments runs the default build; subcommands serve
// authors of their own scenarios.

#include <filesystem>
#include <iosfwd>
#include <string>

namespace sb {

/// Runs the program as invoked and returns its exit status.
int run_command_line(int argc, char** argv, std::ostream& out, std::ostream& err);

/// The whole program: run_command_line on the process's own standard output
/// and error, with the temporaries removed on an interrupting signal and a
/// report that could not be written counted as a failure.
int run_program(int argc, char** argv);

/// The one line the default build ends with on success, naming the folder.
std::string default_build_summary(const std::filesystem::path& folder);

/// The default build of the embedded scenario into the program folder.
int run_default_build(std::ostream& err);

}  // namespace sb
