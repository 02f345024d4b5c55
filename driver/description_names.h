#pragma once
// What the names of two description files say: the line name of
// NAME_linea.txt, the line name and train number of NAME_NUMBER-.txt. The
// runs, the folder of scenarios and the language server read names the same way.

#include <optional>
#include <string>

#include "model/scenario_identity.h"

namespace sb {

/// NAME of a line file named NAME_linea.txt, or nothing.
std::optional<std::string> line_name_from_file(const std::string& path);
/// NUMBER of a train file named NAME_NUMBER-.txt, or nothing.
std::optional<std::string> train_number_from_file(const std::string& path);
/// NAME and NUMBER of a train file named NAME_NUMBER-.txt, or nothing.
std::optional<ScenarioIdentity> train_identity_from_file(const std::string& path);

/// The identity of two descriptions: the line name and train number given,
/// else those their file names hold. Sets `identity` and returns nothing, or
/// returns the one line that says which of them is missing and why.
std::optional<std::string> identity_from_files(const std::string& line_file, const std::string& train_file,
                                               const std::optional<std::string>& line_name,
                                               const std::optional<std::string>& train_number,
                                               ScenarioIdentity& identity);

}  // namespace sb
