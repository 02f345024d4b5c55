#include "cli/command_line.h"

#include <memory>
#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "driver/form1.h"

namespace sb {

int run_default_build(std::ostream& err) {
  TerminalPlatform platform(err);
  try {
    DiskFolder folder(platform.program_folder());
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

std::vector<Command> all_commands() {
  return {compile_command(), sources_command(), inspect_command(), plot_command()};
}

namespace {

constexpr const char* kDescription =
    "The scenario builder of a train-driving simulator.\n"
    "With no arguments it writes the crew documents of the embedded scenario\n"
    "(Firenze_Bologna, train 1536) and compiles it into the three binary files,\n"
    "in the folder that holds the program.";

constexpr const char* kFooter =
    "Exit status: 0 clean, 1 fatal error, 2 usage error, 3 a fault was recorded.\n"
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
    auto runner = std::make_shared<std::function<int()>>(command.setup(*sub, Console{out, err}));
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
