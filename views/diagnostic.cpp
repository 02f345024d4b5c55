#include "views/diagnostic.h"

#include "model/error_catalogue.h"
#include "text/terminal_text.h"
#include "text/windows1252.h"

namespace sb {

Diagnostic diagnose(const ScenarioModel& model, const std::string& line_file, const std::string& train_file) {
  Diagnostic d;
  d.code = model.error_code;
  d.position = model.error_position;
  d.has_position = error_has_position(d.code);
  const FaultSource& src = model.fault_source;
  if (src.file == FaultSource::File::kLine) d.file = line_file;
  if (src.file == FaultSource::File::kTrain) d.file = train_file;
  if (d.file && src.line > 0) d.line = src.line;

  d.message = "error " + std::to_string(d.code) + ": " + std::string(error_meaning(d.code));
  // The detail quotes the description, which is Windows-1252 text and may
  // hold control bytes meant for a terminal.
  if (!src.detail.empty()) d.message += ": " + escape_controls(windows1252_to_utf8(src.detail));
  if (d.has_position) d.message += " (position " + std::to_string(d.position) + " m)";
  return d;
}

std::string format_diagnostic(const Diagnostic& d) {
  std::string where;
  if (d.file) where = *d.file + ":";
  if (d.line) where += std::to_string(*d.line) + ":";
  std::string text = where.empty() ? d.message : where + " " + d.message;
  return text + " [" + error_help_anchor(d.code) + "]";
}

std::string format_warning(const Diagnostic& d) { return "warning: " + d.message; }

std::string error_help_anchor(int code) { return "docs/errors.md#error-" + std::to_string(code); }

}  // namespace sb
