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
#include "platform/standard_output.h"
#include "platform/temporaries.h"
#include "text/terminal_text.h"
#include "views/error_json.h"

namespace sb {

int run_program(int argc, char** argv) {
  StandardOutput out;
  remove_temporaries_on_signals();
  const int status = run_command_line(argc, argv, out.stream(), std::cerr);
  int unwritten = kExitFatal;
  for (const Command& command : all_commands()) {
    if (argc > 1 && command.name == argv[1]) unwritten = command.unwritten_report_status;
  }
  return out.finish(std::cerr, status, unwritten);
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

int usage_error(Console console, std::string_view command, const std::string& text) {
  console.err << "scenario_builder " << command << ": " << escape_controls(text) << "\n";
  if (console.json) console.out << error_json(text) << "\n";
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
    app_.add_option(std::string(names), value, std::string(help));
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
    "diff: 0 the same, 1 different, 2 usage error, a side that cannot be read or a report that cannot be written.\n"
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

  bool json = false;
  for (int i = 2; i < argc; ++i) json = json || std::string_view(argv[i]) == "--json";
  std::function<int()> run;
  for (const Command& command : all_commands()) {
    CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.help));
    CliArguments arguments(*sub);
    auto runner = std::make_shared<std::function<int()>>(command.setup(arguments, Console{out, err, json}));
    sub->callback([runner, &run] { run = *runner; });
  }

  const std::string first = argv[1];
  if (!first.empty() && first[0] != '-') {
    bool known = false;
    for (const Command& command : all_commands()) known = known || command.name == first;
    if (!known) {
      const std::string message = "unknown command '" + first + "'";
      err << "scenario_builder: " << escape_controls(message) << "\nRun with --help for more information.\n";
      if (json) out << error_json(message) << "\n";
      return kExitUsage;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err) == 0 ? kExitClean : kExitUsage;  // --help, --version
    // CLI11's own words, with what the command line held escaped.
    err << escape_controls(e.what()) << "\nRun with --help for more information.\n";
    if (json) out << error_json(e.what()) << "\n";
    return kExitUsage;
  }
  return run ? run() : kExitUsage;
}

}  // namespace sb
