#include "cli/scenario_names.h"

#include "cli/command.h"
#include "driver/compile_scenario.h"
#include "model/scenario_name.h"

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
  if (auto fault = scenario_name_fault("line name", line_name)) return fault;
  return scenario_name_fault("train number", train_number);
}

}  // namespace sb
