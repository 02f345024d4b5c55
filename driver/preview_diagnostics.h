#pragma once
// The diagnostics the preview shows, in the form of `check --json`: each with
// file, line, column, end_column (1-based, one past the last character),
// severity, code, message, position_m (or null), notes and help.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "model/model.h"

namespace sb {

/// The two descriptions of a build, as the author named them and as read.
struct DescriptionPair {
  std::string line_file;
  std::string train_file;
  std::string line_text;  ///< Windows-1252
  std::string train_text;
};

/// The diagnostics of one compiled build: the fault the model recorded, or
/// the fatal stamp fault `fatal` (1250, 1251) that ended it.
///
/// This is the one place that turns a build's faults into the list; a build
/// records one fault today, which is underlined over its whole line.
nlohmann::ordered_json preview_diagnostics(const ScenarioModel& model, std::optional<int> fatal,
                                           const DescriptionPair& sources);

}  // namespace sb
