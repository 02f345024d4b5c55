#pragma once
// The check: every fault of a scenario in one pass. It builds the scenario
// from two descriptions held in memory; after each fault it leaves the
// element at fault out (as if its lines were blank) and builds again, until no
// new fault appears. Warnings come from every build, without changing one.

#include <functional>
#include <optional>
#include <string>

#include "compiler/provenance.h"
#include "model/model.h"
#include "views/check_report.h"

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
  /// The first build draws the route plan's points, for a view that shows the
  /// model; the later builds never do (they look for faults only).
  bool route_plan = true;
  /// Asked before each build: true ends the check there, for a caller that
  /// no longer wants its result (the editor's text changed meanwhile).
  std::function<bool()> stop_requested = nullptr;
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
};

/// Checks one scenario. Never writes a file.
CheckResult check_scenario(const CheckRequest& request);

/// Blanks lines `first` to `last` of a description: every byte becomes a
/// space and every line end stays, so that every other line keeps its number
/// and columns. Returns false when those lines were blank already.
bool leave_out(std::string& text, int first, int last);

}  // namespace sb
