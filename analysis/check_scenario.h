#pragma once
// The check: every fault of a scenario in one pass. It builds the scenario
// from two descriptions held in memory; after each fault it leaves the
// element at fault out (as if its lines were blank) and builds again, until no
// new fault appears. Warnings come from every build, without changing one.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/diagnostic_record.h"
#include "compiler/provenance.h"
#include "model/model.h"

namespace sb {

/// The limit of faults a check reports unless told otherwise.
inline constexpr int kDefaultMaxFaults = 100;

/// A scenario to check. The descriptions are texts, not paths: the preview
/// and the editor check what is on screen, saved or not.
struct CheckRequest {
  ScenarioIdentity identity;
  std::string line_text;
  std::string train_text;
  std::string line_file;  ///< the names the diagnostics show
  std::string train_file;
  int max_faults = kDefaultMaxFaults;  ///< errors reported at most, and warnings at most
  /// Every build draws the route plan's points, for a view that shows the
  /// model: the last build is the one drawn. False: none does (faults only).
  bool route_plan = true;
  /// Asked before each build: true ends the check there, for a caller that
  /// no longer wants its result (the editor's text changed meanwhile).
  std::function<bool()> stop_requested = nullptr;
};

/// The lines of one element the check left out to look further, and the
/// error that made it do so: where the recovered build lacks something.
struct LeftOutLines {
  DescriptionFile file = DescriptionFile::kNone;
  int first_line = 0;  ///< 1-based
  int last_line = 0;   ///< at least first_line
  std::string code;    ///< of the error, "8"
  std::optional<std::int32_t> position_m;  ///< of the error, when it names one
};

/// The last build of a check: the descriptions with every faulty element
/// left out, the scenario as far as it can be built. What the preview draws
/// and the editor's hover describes, never a build cut at its first fault.
struct RecoveredBuild {
  ScenarioModel model;
  Provenance provenance;
  std::vector<LeftOutLines> left_out;  ///< in the order the faults were found
  /// True when the lines left out were all it took: the build records no
  /// fault of its own (false also after the check stopped at its limit).
  bool clean = false;
};

struct CheckResult {
  CheckReport report;  ///< errors in the order found (the first is what `compile` reports), then warnings
  /// Why the check stopped before it ran out of faults, when a fault left
  /// nothing further to check; empty otherwise.
  std::string nothing_further;
  /// The first build, of the descriptions as given, with its provenance (its
  /// grid empty unless the request asked for the route plan).
  ScenarioModel model;
  Provenance provenance;
  std::optional<int> stamp_fault;  ///< 1250 or 1251, when the first build ended with one
  bool stopped = false;            ///< ended early on `stop_requested`: the result is incomplete
  /// The last build, with the faulty elements left out (empty when stopped).
  RecoveredBuild recovered;
};

/// "train line 30 left out: error 8", "line file lines 12-13 left out: error 25".
std::string left_out_label(const LeftOutLines& lines);

/// The entry of the element left out whose lines hold `line` of `file`; null for none.
const LeftOutLines* left_out_at(const RecoveredBuild& build, DescriptionFile file, int line);

/// Checks one scenario. Never writes a file.
CheckResult check_scenario(const CheckRequest& request);

/// Blanks lines `first` to `last` of a description: every byte becomes a
/// space and every line end stays, so that every other line keeps its number
/// and columns. Returns false when those lines were blank already.
bool leave_out(std::string& text, int first, int last);

}  // namespace sb
