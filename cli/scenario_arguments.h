#pragma once
// What `compile` and `check` share on the command line: the two description
// files or a folder, and the identity of a scenario.

#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "model/scenario_identity.h"

namespace sb {

/// The scenario arguments as given.
struct ScenarioArguments {
  std::string first;                ///< LINE_FILE, or DIR
  std::vector<std::string> second;  ///< TRAIN_FILE, none with a DIR
  /// The paths given, in order.
  std::vector<std::string> paths() const;
  std::optional<std::string> line_name;
  std::optional<std::string> train_number;
};

/// Declares LINE_FILE TRAIN_FILE (or DIR), --line-name and --train-number.
void declare_scenario(Arguments& args, ScenarioArguments& scenario);

/// True when the arguments name one folder.
bool names_a_folder(const ScenarioArguments& scenario);

/// Why one of the description files cannot be read ("cannot read 'x': No
/// such file or directory"), or nothing. A file that is not there matters
/// more than how it is named, so this is said before any naming rule.
std::optional<std::string> unreadable_input(const std::vector<std::string>& paths);

/// Fills in the name and number from the file names where they were not
/// given, and checks them; a usage error is printed and returned as its status.
int resolve_identity(const ScenarioArguments& scenario, ScenarioIdentity& identity, const std::string& command,
                     Console console);

}  // namespace sb
