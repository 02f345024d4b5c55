/*
 * Resolves a pair's line name and train number from the options or the file names, then validates
 * both; the first message found is returned: a missing name, then a line name fault, then a train
 * number fault.
 */
#include "cli/scenario_names.h"

#include "cli/command.h"
#include "driver/description_names.h"
#include "model/scenario_name.h"

namespace sb {

std::optional<std::string> resolve_names(const NamedPair& given, std::string& line_name, std::string& train_number) {
  ScenarioIdentity identity;
  if (auto missing =
          identity_from_files(given.line_file, given.train_file, given.line_name, given.train_number, identity))
    return missing;
  line_name = identity.line_name;
  train_number = identity.train_number;
  if (auto fault = scenario_name_fault("line name", line_name)) return fault;
  return scenario_name_fault("train number", train_number);
}

}  // namespace sb
