/*
 * Command-line handling for a scenario given as two description files or as one folder: declaring
 * the arguments, telling the folder form apart, and turning the two paths into a checked identity.
 */
#include "cli/scenario_arguments.h"

#include <filesystem>
#include <ostream>

#include "cli/scenario_names.h"
#include "platform/exit_status.h"
#include "platform/input_file.h"

namespace sb {

std::vector<std::string> ScenarioArguments::paths() const {
  // LINE_FILE comes first, then the at most one TRAIN_FILE, so a folder yields one path and a pair
  // yields two.
  std::vector<std::string> all = {first};
  all.insert(all.end(), second.begin(), second.end());
  return all;
}

void declare_scenario(Arguments& args, ScenarioArguments& scenario) {
  args.required("LINE_FILE", scenario.first, "line description (NAME_linea.txt), or a folder of scenarios");
  args.positionals("TRAIN_FILE", scenario.second, 0, 1, "train description (NAME_NUMBER-.txt); none for a folder");
  args.option("--line-name", scenario.line_name, "line name (default: from LINE_FILE)");
  args.option("--train-number", scenario.train_number, "train number (default: from TRAIN_FILE)");
}

bool names_a_folder(const ScenarioArguments& scenario) {
  // A failed lookup counts as not a folder rather than throwing.
  std::error_code ignored;
  return scenario.second.empty() && std::filesystem::is_directory(scenario.first, ignored);
}

std::optional<std::string> unreadable_input(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (auto problem = input_problem(path)) return problem;
  }
  return std::nullopt;
}

int resolve_identity(const ScenarioArguments& scenario, ScenarioIdentity& identity, const std::string& command,
                     Console console) {
  const std::vector<std::string> paths = scenario.paths();
  // A single path, the folder form, is a usage error here: only a pair can name a scenario.
  if (paths.size() != 2) return usage_error(console, command, "give a line and a train description, or one folder");
  const NamedPair given{paths[0], paths[1], scenario.line_name, scenario.train_number};
  // An unreadable file outranks the naming error and gives the fatal status instead of a usage
  // error.
  if (auto error = resolve_names(given, identity.line_name, identity.train_number)) {
    if (auto problem = unreadable_input(paths)) {
      console.err << *problem << "\n";
      return kExitFatal;
    }
    return usage_error(console, command, *error);
  }
  return kExitClean;
}

}  // namespace sb
