#pragma once
// One subcommand of the command line: its name, one line of help, and how it
// reads its options and runs.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

/// Where a command prints: results on `out`, diagnostics on `err`, and
/// whether each of them is to be coloured (--color, NO_COLOR, a terminal).
struct Console {
  Console(std::ostream& out_stream, std::ostream& err_stream, bool colour_out = false, bool colour_err = false)
      : out(out_stream), err(err_stream), out_colour(colour_out), err_colour(colour_err) {}
  std::ostream& out;
  std::ostream& err;
  bool out_colour;
  bool err_colour;
};

/// How a command declares its arguments. The command line parses them into
/// the variables given here before the command runs. `names` is a comma list
/// of spellings ("-o,--output"); a positional argument has a bare name.
class Arguments {
 public:
  virtual ~Arguments() = default;
  virtual void required(std::string_view name, std::string& value, std::string_view help) = 0;
  /// `min` to `max` positional values.
  virtual void positionals(std::string_view name, std::vector<std::string>& values, std::size_t min, std::size_t max,
                           std::string_view help) = 0;
  virtual void option(std::string_view names, std::string& value, std::string_view help) = 0;
  /// Left empty when not given, so that an empty value can be told apart.
  virtual void option(std::string_view names, std::optional<std::string>& value, std::string_view help) = 0;
  virtual void option(std::string_view names, std::filesystem::path& value, std::string_view help) = 0;
  virtual void option(std::string_view names, int& value, std::string_view help) = 0;
  virtual void choice(std::string_view names, std::string& value, const std::vector<std::string>& allowed,
                      std::string_view help) = 0;
  virtual void flag(std::string_view names, bool& value, std::string_view help) = 0;
};

/// Declares a command's arguments and returns the code that runs it once the
/// line is parsed; the result is the exit status.
using CommandSetup = std::function<std::function<int()>(Arguments& arguments, Console console)>;

struct Command {
  std::string_view name;
  std::string_view help;
  CommandSetup setup;
};

Command compile_command();
Command check_command();
Command explain_command();
Command sources_command();
Command inspect_command();
Command plot_command();
Command preview_command();
Command decompile_command();
Command diff_command();
Command lsp_command();

/// Two or three example lines that end a subcommand's help; empty for none.
std::string_view command_examples(std::string_view name);

/// Every subcommand, in the order `--help` lists them.
std::vector<Command> all_commands();

/// Names and numbers form file names: 1 to 64 letters, digits, "_", "-", ".",
/// not starting with "." and without "..".
bool is_safe_file_component(std::string_view text);

/// Prints "scenario_builder COMMAND: TEXT" on the console's error stream and
/// returns the usage status.
int usage_error(Console console, std::string_view command, const std::string& text);

}  // namespace sb
