/*
 * Renders check results for one scenario or a folder of them, either as terminal text or as JSON
 * on one line. Text goes through format_reported, which drops verbose notes unless asked. JSON
 * goes through check_report_object and diagnostic_json, and every dump replaces bytes that are not
 * UTF-8 instead of throwing. The folder text first lists every diagnostic and failure, then a
 * table whose name column fits the widest escaped name, then the totals.
 */
#include "views/check_report.h"

#include <algorithm>
#include <cstdio>

#include "text/terminal_text.h"
#include "views/diagnostic_json.h"

namespace sb {

using Json = nlohmann::ordered_json;

namespace {

/// {"diagnostics": [...], "errors": N, "warnings": M}.
Json check_report_object(const CheckReport& report) {
  Json all = Json::array();
  for (const Diagnostic& d : report.diagnostics) all.push_back(diagnostic_json(d));
  return {{"diagnostics", all}, {"errors", report.errors}, {"warnings", report.warnings}};
}

/// File names the author gave may hold bytes that are not UTF-8: replace them.
std::string dumped(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string padded(std::string text, std::size_t width, bool right) {
  // Text already at or past `width` is returned unchanged, never cut; `right` puts the spaces
  // before the text, for the number columns.
  if (text.size() >= width) return text;
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

std::string milliseconds(double ms) {
  char text[32];
  // %.0f rounds to whole milliseconds: 12.6 gives "13 ms".
  std::snprintf(text, sizeof text, "%.0f ms", ms);
  return text;
}

}  // namespace

std::string format_reported(const Diagnostic& d, bool colour, bool verbose) {
  if (verbose) return format_diagnostic(d, colour);
  // Works on a copy, so the caller's diagnostic keeps its verbose notes.
  Diagnostic shown = d;
  std::erase_if(shown.notes, [](const DiagnosticNote& n) { return n.verbose; });
  return format_diagnostic(shown, colour);
}

std::string check_report_text(const CheckReport& report, bool colour, bool verbose) {
  std::string out;
  for (const Diagnostic& d : report.diagnostics) out += format_reported(d, colour, verbose) + "\n";
  return out + counted(report.errors, "error") + ", " + counted(report.warnings, "warning") + "\n";
}

std::string check_report_json(const CheckReport& report) { return dumped(check_report_object(report)); }

std::string folder_report_text(const std::vector<ScenarioReport>& scenarios, bool colour) {
  std::string out;
  // Names and failures come from a folder's file names: untrusted, so escaped.
  const auto name_of = [](const ScenarioReport& s) { return escape_controls(s.line_name + " " + s.train_number); };
  // The column is at least as wide as its heading; widths count the bytes of the escaped name, the
  // same string that padded measures below.
  std::size_t width = std::string("scenario").size();
  for (const ScenarioReport& s : scenarios) width = std::max(width, name_of(s).size());
  int errors = 0;
  int warnings = 0;
  int failures = 0;
  for (const ScenarioReport& s : scenarios) {
    // Folder runs never show verbose notes.
    for (const Diagnostic& d : s.report.diagnostics) out += format_reported(d, colour, false) + "\n";
    if (s.failure) out += escape_controls(*s.failure) + "\n\n";
    errors += s.report.errors;
    warnings += s.report.warnings;
    // A failed scenario still adds its error and warning counts; failures are tallied separately
    // for the closing line.
    failures += s.failure ? 1 : 0;
  }
  out += padded("scenario", width, false) + "  errors  warnings      time\n";
  for (const ScenarioReport& s : scenarios) {
    // A failed scenario shows "failed" in the errors column instead of a number; the widths 6 and
    // 8 line up with the words of the heading.
    out += padded(name_of(s), width, false) + "  " +
           padded(s.failure ? "failed" : std::to_string(s.report.errors), 6, true) + "  " +
           padded(std::to_string(s.report.warnings), 8, true) + "  " + padded(milliseconds(s.milliseconds), 8, true) +
           "\n";
  }
  out += counted(static_cast<int>(scenarios.size()), "scenario") + ": " + counted(errors, "error") + ", " +
         counted(warnings, "warning");
  // The failed count appears only when at least one scenario failed.
  if (failures > 0) out += ", " + std::to_string(failures) + " failed";
  return out + "\n";
}

std::string folder_report_json(const std::vector<ScenarioReport>& scenarios) {
  Json all = Json::array();
  int errors = 0;
  int warnings = 0;
  for (const ScenarioReport& s : scenarios) {
    Json entry = {{"line_file", s.line_file},
                  {"train_file", s.train_file},
                  {"line_name", s.line_name},
                  {"train_number", s.train_number},
                  {"diagnostics", check_report_object(s.report)["diagnostics"]},
                  {"errors", s.report.errors},
                  {"warnings", s.report.warnings}};
    if (s.failure) entry["failure"] = *s.failure;
    // "failure" and "written" appear only when set; a check leaves `written` empty, so its entries
    // have no such key.
    if (s.written) entry["written"] = *s.written;
    all.push_back(std::move(entry));
    errors += s.report.errors;
    warnings += s.report.warnings;
  }
  // The totals add up errors and warnings only; failures show through each entry's "failure" key.
  return dumped(Json{{"scenarios", all}, {"errors", errors}, {"warnings", warnings}});
}

}  // namespace sb
