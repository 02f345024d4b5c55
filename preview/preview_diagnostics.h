#pragma once
// The diagnostics the preview shows, in the form of `check --json`: each with
// file, line, column, end_column (1-based, one past the last character),
// severity, code, message, position_m (or null), notes and help.

#include <string>

#include <nlohmann/json.hpp>

#include "views/check_report.h"

namespace sb {

/// The two descriptions of a build, as the author named them and as read.
struct DescriptionPair {
  std::string line_file;
  std::string train_file;
  std::string line_text;  ///< Windows-1252
  std::string train_text;
};

/// Every error and warning of the check of a build, as the page lists them.
nlohmann::ordered_json preview_diagnostics(const CheckReport& report);

}  // namespace sb
