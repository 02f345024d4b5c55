#include "cli/scenario_names.h"

#include "cli/command.h"
#include "driver/compile_scenario.h"

namespace sb {

std::optional<std::string> resolve_names(const NamedPair& given, std::string& line_name, std::string& train_number) {
  if (given.line_name) {
    line_name = *given.line_name;
  } else {
    auto name = line_name_from_file(given.line_file);
    if (!name) return "--line-name is required: the line file is not named NAME_linea.txt";
    line_name = *name;
  }
  if (given.train_number) {
    train_number = *given.train_number;
  } else {
    auto number = train_number_from_file(given.train_file);
    if (!number) return "--train-number is required: the train file is not named NAME_NUMBER-.txt";
    train_number = *number;
  }
  const std::string rule = "must be 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'";
  if (!is_safe_file_component(line_name)) return "line name '" + line_name + "' " + rule;
  if (!is_safe_file_component(train_number)) return "train number '" + train_number + "' " + rule;
  return std::nullopt;
}

}  // namespace sb
