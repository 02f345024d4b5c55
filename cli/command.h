#pragma once
// One subcommand of the command line: its name, one line of help, and how it
// reads its options and runs.

#include <functional>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace sb {

/// Where a command prints: results on `out`, diagnostics on `err`.
struct Console {
  std::ostream& out;
  std::ostream& err;
};

/// Registers a command's options on its subcommand and returns the code that
/// runs it once the line is parsed; the result is the exit status.
using CommandSetup = std::function<std::function<int()>(CLI::App& sub, Console console)>;

struct Command {
  std::string_view name;
  std::string_view help;
  CommandSetup setup;
};

Command compile_command();
Command sources_command();
Command inspect_command();
Command plot_command();

/// Every subcommand, in the order `--help` lists them.
std::vector<Command> all_commands();

/// Names and numbers form file names: 1 to 64 letters, digits, "_", "-", ".",
/// not starting with "." and without "..".
bool is_safe_file_component(std::string_view text);

}  // namespace sb
