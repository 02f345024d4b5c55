#pragma once
// The differences between two scenarios as `diff` prints them: one line each,
// or one JSON object with both sides named.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/scenario_diff.h"

namespace sb {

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
