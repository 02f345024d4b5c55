#pragma once
// Two decoded scenarios compared in their authors' terms: settings, curves,
// gradients, speed limits, adhesion and mountain kinds by range of positions,
// stations (moved, renamed, retimed, added, removed), signals, slowdowns,
// boards and abbattimento points. Whatever else differs is named by its cell,
// header entry or grid point, so that two scenarios are the same only when
// their files are.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "format/scenario_files.h"
#include "views/scenario_difference.h"
#include "views/scenario_elements.h"

namespace sb {

/// The differences, settings first, then in order along the line; empty when
/// the three files of both scenarios are the same.
std::vector<ScenarioDifference> compare_scenarios(const ScenarioFiles& a, const ScenarioFiles& b);

/// One line: "26200 m: station VAIANO retimed: time 19:36:00 -> 19:38:00".
std::string difference_text(const ScenarioDifference& difference);

/// Every difference, one line each, control characters escaped.
void print_differences(std::ostream& out, const std::vector<ScenarioDifference>& differences);

/// One side of a comparison, for the JSON report.
struct ComparedScenario {
  std::string source;  ///< the folder or the pair of descriptions, as named
  std::string line_name;
  std::string train_number;
  std::optional<std::string> fault;  ///< the fault its descriptions compile with, if any
};

/// {"same", "a", "b", "differences": [{element, name, change, position_m,
/// end_m, values: [{name, a, b}], text}]} on one line.
std::string differences_json(const std::vector<ScenarioDifference>& differences, const ComparedScenario& a,
                             const ComparedScenario& b);

}  // namespace sb
