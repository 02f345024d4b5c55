#include "cli/command_line.h"

#include <iostream>
#include <memory>
#include <ostream>

#include <CLI/CLI.hpp>
#include <climits>

#include "cli/command.h"
#include "driver/form1.h"
#include "platform/exit_status.h"
#include "platform/folder_lock.h"
#include "platform/program_arguments.h"
#include "platform/standard_output.h"
#include "platform/temporaries.h"

namespace sb {

int run_program(int argc, char** argv) {
  StandardOutput out;
  remove_temporaries_on_signals();
  // UTF-8 from here on, on every system.
  std::vector<std::string> arguments = program_arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const int status =
      run_command_line(static_cast<int>(arguments.size()), pointers.data(), out.stream(), std::cerr);
  return out.finish(std::cerr, status);
}

int run_default_build(std::ostream& err) {
  TerminalPlatform platform(err);
  try {
    DiskFolder folder(platform.program_folder());
    // The whole build holds the folder: two builds there take turns.
    folder.lock([&] { platform.report(waiting_message(folder.path())); });
    Form1 form(platform, folder);
    return form.Form_Load();
  } catch (const PlatformFailure& failure) {
    platform.report(failure.what());
    return kExitFatal;
  }
}

bool is_safe_file_component(std::string_view text) {
  if (text.empty() || text.size() > 64 || text.front() == '.') return false;
  if (text.find("..") != std::string_view::npos) return false;
  for (char c : text) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

int usage_error(Console console, std::string_view command, const std::string& text) {
  console.err << "scenario_builder " << command << ": " << text << "\n";
  return kExitUsage;
}

std::vector<Command> all_commands() {
  return {compile_command(), check_command(),   explain_command(),   sources_command(), inspect_command(),
          plot_command(),    preview_command(), decompile_command(), diff_command(),    lsp_command()};
}

namespace {

/// The arguments of one subcommand, declared on its CLI11 App. This is the
/// only file that knows the parser: it keeps the commands quick to compile.
class CliArguments : public Arguments {
 public:
  explicit CliArguments(CLI::App& app) : app_(app) {}

  void required(std::string_view name, std::string& value, std::string_view help) override {
    app_.add_option(std::string(name), value, std::string(help))->required();
  }
  void positionals(std::string_view name, std::vector<std::string>& values, std::size_t min, std::size_t max,
                   std::string_view help) override {
    const int most = max > static_cast<std::size_t>(INT_MAX) ? -1 : static_cast<int>(max);  // -1: no limit
    auto* o = app_.add_option(std::string(name), values, std::string(help))->expected(static_cast<int>(min), most);
    if (min > 0) o->required();
  }
  void option(std::string_view names, std::string& value, std::string_view help) override {
    app_.add_option(std::string(names), value, std::string(help));
  }
  void option(std::string_view names, std::optional<std::string>& value, std::string_view help) override {
    app_.add_option(std::string(names), value, std::string(help));
  }
  void option(std::string_view names, std::filesystem::path& value, std::string_view help) override {
    app_.add_option_function<std::string>(
        std::string(names), [&value](const std::string& text) { value = path_from_utf8(text); }, std::string(help));
  }
  void option(std::string_view names, int& value, std::string_view help) override {
    app_.add_option(std::string(names), value, std::string(help));
  }
  void choice(std::string_view names, std::string& value, const std::vector<std::string>& allowed,
              std::string_view help) override {
    app_.add_option(std::string(names), value, std::string(help))->check(CLI::IsMember(allowed));
  }
  void flag(std::string_view names, bool& value, std::string_view help) override {
    app_.add_flag(std::string(names), value, std::string(help));
  }

 private:
  CLI::App& app_;
};

constexpr const char* kDescription =
    "The scenario builder of a train-driving simulator.\n"
    "With no arguments it writes the crew documents of the embedded scenario\n"
    "(Firenze_Bologna, train 1536) and compiles it into the three binary files,\n"
    "in the folder that holds the program.";

constexpr const char* kFooter =
    "Exit status: 0 clean, 1 fatal error or refusal, 2 usage error, 3 a fault was recorded (check: an error found);\n"
    "diff: 0 the same, 1 different, 2 usage error or a side that cannot be read.\n"
    "Guides: docs/formats.md (description formats), docs/errors.md (error codes),\n"
    "docs/tutorial.md (a worked example).";

}  // namespace

int run_command_line(int argc, char** argv, std::ostream& out, std::ostream& err) {
  if (argc <= 1) return run_default_build(err);

  CLI::App app(kDescription, "scenario_builder");
  app.set_version_flag("--version", std::string("scenario_builder ") + SB_VERSION);
  app.footer(kFooter);
  app.require_subcommand(1, 1);
  app.fallthrough(false);

  std::function<int()> run;
  for (const Command& command : all_commands()) {
    CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.help));
    CliArguments arguments(*sub);
    auto runner = std::make_shared<std::function<int()>>(command.setup(arguments, Console{out, err}));
    sub->callback([runner, &run] { run = *runner; });
  }

  const std::string first = argv[1];
  if (!first.empty() && first[0] != '-') {
    bool known = false;
    for (const Command& command : all_commands()) known = known || command.name == first;
    if (!known) {
      err << "scenario_builder: unknown command '" << first << "'\nRun with --help for more information.\n";
      return kExitUsage;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e, out, err);
    return status == 0 ? kExitClean : kExitUsage;
  }
  return run ? run() : kExitUsage;
}

}  // namespace sb
