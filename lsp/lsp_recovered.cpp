/*
 * Shows the lines the recovered build left out in three places: as hint diagnostics tagged
 * unnecessary, as a bold note atop a hover on such a line, and in the detail of outline entries
 * that start on one. Each function looks up the left-out lines of a single file and words them
 * with left_out_label.
 */
#include "lsp/lsp_recovered.h"

#include "views/diagnostic.h"

namespace sb {
namespace {

// Hint severity and the Unnecessary tag, as the Language Server Protocol numbers them.
constexpr int kHintSeverity = 4;
constexpr int kUnnecessaryTag = 1;

nlohmann::json editor_place(int line, int character) { return {{"line", line}, {"character", character}}; }

}  // namespace

nlohmann::json left_out_hints(const DescriptionAnalysis& analysis, DescriptionFile file) {
  nlohmann::json hints = nlohmann::json::array();
  const std::string_view text = analysis.bytes(file);
  for (const LeftOutLines& lines : analysis.check.recovered.left_out) {
    if (lines.file != file) continue;
    const std::string_view last = line_of(text, lines.last_line);
    // The column one past the last byte of the last line, in editor units, so the hint covers
    // every left-out line in full. first_line and last_line are 1-based and become 0-based in the
    // range.
    const int end = editor_column(last, static_cast<int>(last.size()) + 1, analysis.utf8(file));
    hints.push_back(
        {{"range", {{"start", editor_place(lines.first_line - 1, 0)}, {"end", editor_place(lines.last_line - 1, end)}}},
         {"severity", kHintSeverity},
         {"tags", nlohmann::json::array({kUnnecessaryTag})},
         {"source", "scenario_builder"},
         {"message", left_out_label(lines) + ": hover and the outline show the scenario built without it"}});
  }
  return hints;
}

std::string hover_on_left_out(std::string markdown, const RecoveredBuild& build, DescriptionFile file, int line) {
  const LeftOutLines* lines = left_out_at(build, file, line);
  if (lines == nullptr) return markdown;
  return "**" + left_out_label(*lines) + "**: what follows is the scenario built without it.\n\n" + markdown;
}

void mark_left_out(std::vector<OutlineEntry>& outline, const RecoveredBuild& build, DescriptionFile file) {
  for (OutlineEntry& entry : outline) {
    if (const LeftOutLines* lines = left_out_at(build, file, entry.line)) {
      // The label goes in front of any existing detail, joined by a middle dot.
      entry.detail = entry.detail.empty() ? left_out_label(*lines) : left_out_label(*lines) + " · " + entry.detail;
    }
    // Nested entries are marked too, through the same lookup.
    mark_left_out(entry.children, build, file);
  }
}

}  // namespace sb
