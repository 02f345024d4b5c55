#include "cli/command_line.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <ostream>

#include <CLI/CLI.hpp>
#include <climits>

#include "cli/colour_choice.h"
#include "cli/command.h"
#include "cli/did_you_mean.h"
#include "driver/form1.h"
#include "model/scenario_identity.h"
#include "platform/exit_status.h"
#include "platform/folder_lock.h"
#include "platform/large_memory.h"
#include "platform/program_arguments.h"
#include "platform/standard_output.h"
#include "platform/temporaries.h"
#include "platform/terminal.h"
#include "text/terminal_text.h"
#include "views/error_json.h"

namespace sb {

int run_program(int argc, char** argv) {
  StandardOutput out;
  remove_temporaries_on_signals();
  use_large_memory_by_default();
  // UTF-8 from here on, on every system.
  std::vector<std::string> arguments = program_arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const int status =
      run_command_line(static_cast<int>(arguments.size()), pointers.data(), out.stream(), std::cerr);
  int unwritten = kExitFatal;
  for (const Command& command : all_commands()) {
    if (arguments.size() > 1 && command.name == arguments[1]) unwritten = command.unwritten_report_status;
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
    const int status = form.Form_Load();
    // Run from a menu or a file manager, the folder is not obvious: name it.
    if (status == kExitClean) platform.report(default_build_summary(folder.path()));
    return status;
  } catch (const PlatformFailure& failure) {
    platform.report(failure.what());
    return kExitFatal;
  }
}

std::string default_build_summary(const std::filesystem::path& folder) {
  const ScenarioIdentity id = embedded_identity();
  return "wrote the 3 crew documents and the 3 binary files of " + id.line_name + " " + id.train_number + " into '" +
         folder.string() + "'";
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
    "diff: 0 the same, 1 different, 2 usage error, a side that cannot be read or a report that cannot be written.\n"
    "Guides: docs/formats.md (description formats), docs/errors.md (error codes),\n"
    "docs/tutorial.md (a worked example).";

/// The names of every subcommand, `help` included.
std::vector<std::string> command_names() {
  std::vector<std::string> names;
  for (const Command& command : all_commands()) names.emplace_back(command.name);
  names.emplace_back("help");
  return names;
}

int unknown_command(const std::string& given, std::ostream& err) {
  err << "scenario_builder: unknown command '" << escape_controls(given) << "'";
  if (auto near = nearest_name(given, command_names())) err << "; did you mean `" << *near << "`?";
  err << "\nRun with --help for more information.\n";
  return kExitUsage;
}

/// The help of the program, or of one command; an unknown one is a usage error.
int print_help(const CLI::App& app, const std::vector<std::string>& topic, Console console) {
  // Formatted here rather than by app.help(), which would show the help of
  // the command being run: `help` itself.
  if (topic.empty()) {
    console.out << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    return kExitClean;
  }
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_name() == topic.front()) {
      console.out << sub->help(app.get_name());
      return kExitClean;
    }
  }
  return unknown_command(topic.front(), console.err);
}

/// Every spelling of the options `app` takes, with its dashes.
std::vector<std::string> option_names(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  return names;
}

/// The first word of the command line that looks like an option `app` does
/// not take, without a value given with "=": nothing when there is none.
std::optional<std::string> unknown_option(const CLI::App& app, int argc, char** argv) {
  const std::vector<std::string> known = option_names(app);
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") break;
    if (word.size() < 2 || word[0] != '-' || (word[1] >= '0' && word[1] <= '9')) continue;
    const std::string name = word.substr(0, word.find('='));
    if (std::find(known.begin(), known.end(), name) == known.end()) return name;
  }
  return std::nullopt;
}

/// "unknown option '--jsn'; did you mean `--json`?" for an option that is near
/// one the command takes; nothing when no option is unknown.
std::optional<std::string> option_suggestion(const CLI::App& app, int argc, char** argv) {
  const auto name = unknown_option(app, argc, argv);
  if (!name) return std::nullopt;
  std::string text = "unknown option '" + escape_controls(*name) + "'";
  // Compared without their dashes, so "-json" is as near "--json" as "--jsn" is.
  // A word with two dashes is a long option mistyped, never a short one.
  const bool long_form = name->rfind("--", 0) == 0;
  std::vector<std::string> bare;
  for (const std::string& known : option_names(app)) {
    if (long_form && known.rfind("--", 0) != 0) continue;
    bare.push_back(known.substr(known.find_first_not_of('-')));
  }
  const std::string word = name->substr(std::min(name->find_first_not_of('-'), name->size()));
  if (auto near = nearest_name(word, bare)) {
    for (const std::string& known : option_names(app)) {
      const bool same_form = !long_form || known.rfind("--", 0) == 0;
      if (same_form && known.substr(known.find_first_not_of('-')) == *near) {
        return text + "; did you mean `" + known + "`?";
      }
    }
  }
  return text;
}

}  // namespace

int run_command_line(int argc, char** argv, std::ostream& out, std::ostream& err) {
  if (argc <= 1) return run_default_build(err);

  const ColourChoice colour = colour_choice(argc, argv);
  const bool no_color = no_color_requested();
  Console console(out, err, wants_colour(colour, is_terminal(StandardStream::kOutput), no_color),
                  wants_colour(colour, is_terminal(StandardStream::kError), no_color));
  for (int i = 2; i < argc; ++i) console.json = console.json || std::string_view(argv[i]) == "--json";

  CLI::App app(kDescription, "scenario_builder");
  app.set_version_flag("--version", std::string("scenario_builder ") + SB_VERSION);
  app.footer(kFooter);
  app.require_subcommand(1, 1);
  app.fallthrough(false);
  // "/Scenari/linea.txt" is a file on Windows too (from the root of the
  // current drive), never an option: only "-" and "--" start options.
  app.allow_windows_style_options(false);
  std::string colour_option = "auto";
  const auto add_colour_option = [&colour_option](CLI::App& to) {
    to.add_option("--color", colour_option, "colour on a terminal: auto (unless NO_COLOR is set), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}));
  };
  add_colour_option(app);

  std::function<int()> run;
  for (const Command& command : all_commands()) {
    CLI::App* sub = app.add_subcommand(std::string(command.name), std::string(command.help));
    add_colour_option(*sub);
    sub->footer("Examples:\n" + std::string(command_examples(command.name)) + "\n");
    CliArguments arguments(*sub);
    auto runner = std::make_shared<std::function<int()>>(command.setup(arguments, console));
    sub->callback([runner, &run] { run = *runner; });
  }
  CLI::App* help = app.add_subcommand("help", "Print this help, or the help of one command");
  help->footer("Examples:\n" + std::string(command_examples("help")) + "\n");
  add_colour_option(*help);
  auto topic = std::make_shared<std::vector<std::string>>();
  help->add_option("COMMAND", *topic, "the command to explain")->expected(0, 1);
  help->callback([&] { run = [&] { return print_help(app, *topic, console); }; });

  const std::string first = argv[1];
  if (!first.empty() && first[0] != '-') {
    const std::vector<std::string> names = command_names();
    if (std::find(names.begin(), names.end(), first) == names.end()) {
      if (console.json) out << error_json("unknown command '" + first + "'") << "\n";
      return unknown_command(first, err);
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e, out, err) == 0 ? kExitClean : kExitUsage;  // --help, --version
    // An unknown option is the likeliest cause of any refusal: name it first.
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    const CLI::App& where = chosen.empty() ? app : *chosen.front();
    if (auto said = option_suggestion(where, argc, argv)) {
      const std::string name = chosen.empty() ? "scenario_builder" : "scenario_builder " + where.get_name();
      err << name << ": " << *said << "\nRun with --help for more information.\n";
      if (console.json) out << error_json(*said) << "\n";
      return kExitUsage;
    }
    // CLI11's own words, with what the command line held escaped.
    err << escape_controls(e.what()) << "\nRun with --help for more information.\n";
    if (console.json) out << error_json(e.what()) << "\n";
    return kExitUsage;
  }
  return run ? run() : kExitUsage;
}

}  // namespace sb
