#pragma once
// The one place that turns a recorded fault into words for an author.

#include <optional>
#include <string>

#include "model/model.h"

namespace sb {

/// A recorded fault with where it arose, ready to print or to put in JSON.
struct Diagnostic {
  int code = 0;
  std::int32_t position = 0;
  bool has_position = false;
  std::optional<std::string> file;  ///< the description as the author named it
  std::optional<int> line;
  std::string message;  ///< "error N: meaning (position P m)"
};

/// The diagnostic of the model's recorded fault (code not 0). `line_file` and
/// `train_file` are the names the author gave the two descriptions.
Diagnostic diagnose(const ScenarioModel& model, const std::string& line_file, const std::string& train_file);

/// "FILE:LINE: error N: ..." in the usual compiler form, or the message alone
/// when the fault has no place in a file.
std::string format_diagnostic(const Diagnostic& d);

/// "warning: error N: ...": the fault of a build that still wrote its files.
std::string format_warning(const Diagnostic& d);

/// Where the guide explains a code.
std::string error_help_anchor(int code);

}  // namespace sb
