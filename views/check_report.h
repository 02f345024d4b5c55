#pragma once
// What `check` reports: the diagnostics of one scenario, or of every scenario
// of a folder with a summary table; as text for a terminal or as one JSON
// object for other tools.

#include <optional>
#include <string>
#include <vector>

#include "views/diagnostic.h"

namespace sb {

/// One scenario of a folder: its files and identity, what a check or a
/// compile found, how long it took, and the platform failure that stopped it.
struct ScenarioReport {
  std::string line_file;
  std::string train_file;
  std::string line_name;
  std::string train_number;
  CheckReport report;
  double milliseconds = 0.0;
  std::optional<std::string> failure;  ///< a file that could not be read or written
  std::optional<bool> written;         ///< compile: whether its files were written; check: none
  std::string withheld;                ///< compile: the line saying a faulty build wrote nothing
};

/// Every diagnostic in the terminal form, then "N errors, M warnings". The
/// notes of how the check got to a fault are shown only when `verbose`.
std::string check_report_text(const CheckReport& report, bool colour = false, bool verbose = false);

/// The diagnostic as the terminal shows it: without its verbose notes unless asked.
std::string format_reported(const Diagnostic& d, bool colour, bool verbose);

/// {"diagnostics": [...], "errors": N, "warnings": M} on one line.
std::string check_report_json(const CheckReport& report);

/// The diagnostics of each scenario in order, then the summary table
/// (scenario, errors, warnings, time) and the totals.
std::string folder_report_text(const std::vector<ScenarioReport>& scenarios, bool colour = false);

/// {"scenarios": [{"line_file", "train_file", "line_name", "train_number",
/// "diagnostics", "errors", "warnings"}], "errors": N, "warnings": M} on one
/// line; a scenario stopped by a platform failure also has "failure".
std::string folder_report_json(const std::vector<ScenarioReport>& scenarios);

}  // namespace sb
