/*
 * Builds protocol answers for one open description from its current bytes, its role and the last
 * check of its pair. Every position is first worked out as a 1-based byte column, then turned into
 * editor UTF-16 units with `editor_column` on the very line it lies on. Formatting rebuilds the
 * pair both with the current and with the aligned text, and offers edits only when the two builds
 * compare equal.
 */
#include "lsp/lsp_features.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "analysis/check_scenario.h"
#include "format/binary_files.h"
#include "text/windows1252.h"
#include "views/diagnostic.h"
#include "views/editor_definition.h"
#include "views/editor_format.h"
#include "views/editor_hints.h"
#include "views/editor_tokens.h"

namespace sb {
namespace {

using FeatureJson = nlohmann::json;  // named apart: a unity build may join files whose Json is another type

// Both numbers are 0-based, as the protocol counts them.
FeatureJson feature_position(int line, int character) { return {{"line", line}, {"character", character}}; }

FeatureJson feature_range(int line, int start, int end) {
  // The end is raised to the start, so a span that runs backwards collapses to an empty range and
  // never an inverted one.
  return {{"start", feature_position(line, start)}, {"end", feature_position(line, std::max(start, end))}};
}

/// Text of a description as the editor shows it (UTF-8).
std::string shown_text(const std::string& text, bool utf8) { return utf8 ? text : windows1252_to_utf8(text); }

/// The editor's range of byte columns [column, end_column) on line `line` (1-based) of `bytes`.
FeatureJson columns_range(std::string_view bytes, bool utf8, int line, int column, int end_column) {
  const std::string_view shown = line_of(bytes, line);
  // `line` is 1-based here and 0-based in the result.
  return feature_range(line - 1, editor_column(shown, column, utf8), editor_column(shown, end_column, utf8));
}

/// The whole of line `line` (1-based), without its line end.
FeatureJson line_range(std::string_view bytes, bool utf8, int line) {
  const std::string_view shown = line_of(bytes, line);
  // The byte column one past the last byte marks the line end, so the range covers the whole line
  // in editor units.
  return feature_range(line - 1, 0, editor_column(shown, static_cast<int>(shown.size()) + 1, utf8));
}

/// The location of a line of the pair; nothing for a stand-in or a file of no name.
std::optional<FeatureJson> line_location(const LspDocumentView& view, DescriptionFile file, int line) {
  // Note lines below 1 are treated as absent.
  if (file == DescriptionFile::kNone || line < 1) return std::nullopt;
  const std::filesystem::path& path = view.analysis.path(file);
  // An empty path marks a side of the pair with no file behind it, which has no URI to point at.
  if (path.empty()) return std::nullopt;
  return FeatureJson{{"uri", view.uri_of(path)}, {"range", line_range(view.analysis.bytes(file), view.analysis.utf8(file), line)}};
}

/// What a build makes of a pair, to compare two of them.
struct BuildPrint {
  // The encoded output of the build, so that two builds compare byte for byte.
  std::string profile;
  std::string track;
  std::string line_image;
  std::int32_t error_code = 0;
  std::int32_t error_position = 0;
  // Each diagnostic as code, file and line; order matters to the comparison.
  std::vector<std::tuple<std::string, std::optional<std::string>, std::optional<int>>> faults;

  bool operator==(const BuildPrint&) const = default;
};

BuildPrint build_print(const std::string& line_text, const std::string& train_text) {
  CheckRequest request;
  // Identity and file names are fixed, so two prints differ only because of the texts.
  request.identity = {"Scenario", "1"};
  request.line_text = line_text;
  request.train_text = train_text;
  request.line_file = "line";
  request.train_file = "train";
  const CheckResult result = check_scenario(request);
  BuildPrint print;
  print.profile = encode_profile(result.model.header);
  print.track = encode_track(result.model.track);
  print.line_image = encode_line_image(result.model.grid);
  print.error_code = result.model.error_code;
  print.error_position = result.model.error_position;
  for (const Diagnostic& d : result.report.diagnostics) print.faults.emplace_back(d.code, d.file, d.line);
  return print;
}

}  // namespace

FeatureJson semantic_tokens_legend() {
  FeatureJson types = FeatureJson::array();
  for (const std::string_view name : token_kind_names()) types.push_back(std::string(name));
  // The position of a kind in this array is the number `semantic_tokens` sends for it.
  return {{"tokenTypes", std::move(types)}, {"tokenModifiers", FeatureJson::array()}};
}

FeatureJson semantic_tokens(const DescriptionBytes& text, DescriptionFile role, int first_line, int last_line) {
  FeatureJson data = FeatureJson::array();
  int previous_line = 0;
  int previous_start = 0;
  std::string_view shown;
  int shown_line = 0;
  // The lines are shifted to 1-based for the token scanner.
  for (const EditorToken& t : editor_tokens(text.bytes, role, first_line + 1, last_line + 1)) {
    if (t.line != shown_line) {
      // The line text is fetched again only when the token moves to another line.
      shown = line_of(text.bytes, t.line);
      shown_line = t.line;
    }
    const int line = t.line - 1;
    const int start = editor_column(shown, t.column, text.utf8);
    const int end = editor_column(shown, t.end_column, text.utf8);
    data.push_back(line - previous_line);
    // Each group is line delta, start (relative on the same line, absolute on a new one), length,
    // kind, no modifiers: tokens at 2:5–8 and 2:10–12 give [2,5,3,k,0] and [0,5,2,k,0].
    data.push_back(line == previous_line ? start - previous_start : start);
    data.push_back(end - start);
    data.push_back(static_cast<int>(t.kind));
    data.push_back(0);
    previous_line = line;
    previous_start = start;
  }
  return {{"data", std::move(data)}};
}

FeatureJson inlay_hints(const LspDocumentView& view, int first_line, int last_line) {
  FeatureJson hints = FeatureJson::array();
  const std::string& bytes = view.text.bytes;
  for (const EditorHint& h :
       editor_hints(bytes, view.role, first_line + 1, last_line + 1, view.analysis.check.recovered.model)) {
    const int character = editor_column(line_of(bytes, h.line), h.column, view.text.utf8);
    hints.push_back({{"position", feature_position(h.line - 1, character)},
                     {"label", shown_text(h.label, view.text.utf8)},
                     {"kind", h.value_name ? 2 : 1},  // parameter, type
                     {"paddingLeft", !h.value_name},
                     {"paddingRight", h.value_name}});
  }
  return hints;
}

FeatureJson code_actions(const LspDocumentView& view, int first_line, int last_line) {
  FeatureJson actions = FeatureJson::array();
  const DescriptionAnalysis& a = view.analysis;
  const DescriptionFile own = view.role;
  for (const Diagnostic& d : a.check.report.diagnostics) {
    // Only diagnostics that belong to this document, have a line and lie within the 0-based
    // requested lines give actions.
    if (a.file_named(d.file) != own || !d.line || *d.line - 1 < first_line || *d.line - 1 > last_line) continue;
    for (const DiagnosticFix& fix : d.fixes) {
      const DescriptionFile file = a.file_named(fix.file);
      // A fix may edit the partner file; one aimed at a file of no kind or with no path is
      // skipped.
      if (file == DescriptionFile::kNone || a.path(file).empty()) continue;
      const FeatureJson edit = {{"range", columns_range(a.bytes(file), a.utf8(file), fix.line, fix.column, fix.end_column)},
                         {"newText", fix.replacement}};
      actions.push_back({{"title", fix.title},
                         {"kind", "quickfix"},
                         {"isPreferred", d.fixes.size() == 1},
                         {"edit", {{"changes", {{view.uri_of(a.path(file)), FeatureJson::array({edit})}}}}}});
    }
  }
  return actions;
}

FeatureJson definition(const LspDocumentView& view, int line, int column) {
  const DescriptionAnalysis& a = view.analysis;
  const DescriptionFile own = view.role;
  FeatureJson locations = FeatureJson::array();
  for (const Diagnostic& d : a.check.report.diagnostics) {
    // `line` is compared with the diagnostic's 1-based line; only diagnostics on this very line of
    // this document count.
    if (a.file_named(d.file) != own || d.line != line) continue;
    for (const DiagnosticNote& note : d.notes) {
      // Verbose notes and notes without a line lead nowhere.
      if (note.verbose || !note.line) continue;
      if (auto at = line_location(view, a.file_named(note.file), *note.line)) locations.push_back(std::move(*at));
    }
  }
  if (locations.empty()) {
    const std::optional<SourceLine> by =
        occupant_line(view.text.bytes, view.role, line, column, a.check.recovered.model, a.check.recovered.provenance);
    if (by) {
      const DescriptionFile file = by->origin == SourceLine::Origin::kTrain ? DescriptionFile::kTrain : DescriptionFile::kLine;
      if (auto at = line_location(view, file, by->line)) locations.push_back(std::move(*at));
    }
  }
  // Null rather than an empty array when no location was found.
  return locations.empty() ? FeatureJson(nullptr) : locations;
}

FeatureJson formatting_edits(const LspDocumentView& view) {
  const std::vector<AlignedLine> lines = aligned_lines(view.text.bytes, view.role);
  FeatureJson edits = FeatureJson::array();
  // No line changes layout, so there is nothing to build or edit.
  if (lines.empty()) return edits;
  const std::string aligned = with_lines(view.text.bytes, lines);
  const DescriptionAnalysis& a = view.analysis;
  const bool train = view.role == DescriptionFile::kTrain;
  // The open text takes its own side of the pair; the partner's bytes come from the last analysis.
  const std::string& line_text = train ? a.line.bytes : view.text.bytes;
  const std::string& train_text = train ? view.text.bytes : a.train.bytes;
  const bool alike = train ? builds_alike(line_text, train_text, line_text, aligned)
                           : builds_alike(line_text, train_text, aligned, train_text);
  if (!alike) return edits;  // a layout that would change the build is no layout
  for (const AlignedLine& l : lines) {
    // Each changed line is replaced whole, its range ending before the line end, and the text is
    // converted back to UTF-8 when the document was Windows-1252.
    edits.push_back({{"range", line_range(view.text.bytes, view.text.utf8, l.line)},
                     {"newText", shown_text(l.text, view.text.utf8)}});
  }
  return edits;
}

bool builds_alike(const std::string& line_a, const std::string& train_a, const std::string& line_b,
                  const std::string& train_b) {
  // Runs two complete checks, so each formatting request builds the pair twice.
  return build_print(line_a, train_a) == build_print(line_b, train_b);
}

}  // namespace sb
