#pragma once
// The diff command's run: two scenarios, each the three binary files in a
// folder or a pair of descriptions compiled in memory, compared in their
// authors' terms.

#include <optional>
#include <string>
#include <vector>

#include "views/difference_report.h"

namespace sb {

struct DiffRequest {
  std::string a;  ///< a folder, or LINE_FILE,TRAIN_FILE
  std::string b;
  /// The identity of a folder that holds several scenarios, and of a pair of
  /// descriptions whose names do not tell it. Must be valid file-name parts.
  std::optional<std::string> line_name;
  std::optional<std::string> train_number;
};

struct DiffResult {
  int exit_status = 0;  ///< 0 the same, 1 different, 2 usage or a side that cannot be read
  std::string error;    ///< with status 2: one line
  std::vector<ScenarioDifference> differences;
  ComparedScenario a;
  ComparedScenario b;
};

/// One scenario read as `diff` reads a side: a folder's three binary files, or
/// a pair of descriptions compiled in memory (a pair that compiles with a
/// fault gives the files as far as they go, and says so in `info.fault`).
struct LoadedScenario {
  ComparedScenario info;
  ScenarioFiles files;
  std::string error;  ///< one line when it cannot be read; then nothing else is set
};
LoadedScenario load_compared_scenario(const std::string& given, const std::optional<std::string>& line_name,
                                      const std::optional<std::string>& train_number);

/// Reads both sides and compares them. Descriptions are only read: they are
/// compiled in memory, and nothing is written anywhere.
DiffResult diff_scenarios(const DiffRequest& request);

}  // namespace sb
