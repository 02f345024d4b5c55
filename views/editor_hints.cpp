/*
 * Builds the inlay hints for a range of lines. Each line is split by the shared field reader and
 * its keyword looked up, and each value the keyword's guide lists gets a name hint before its
 * field. A value under a cell rule that holds a whole number also gets a hint after the field,
 * giving its km, its cell and, on a built track, the elevation there. The elevation profile is
 * drawn on the first such position, and only while it is still empty.
 */
#include "views/editor_hints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/keyword_guide.h"
#include "views/editor_fields.h"
#include "views/route_geometry.h"

namespace sb {
namespace {

/// The cell a position value takes under its rule.
std::int64_t hinted_cell(CellRule rule, std::int64_t p) {
  // kBefore takes the cell before the one p falls in, kAfter defers to cell_after, and any other
  // rule takes the cell p falls in.
  switch (rule) {
    case CellRule::kAfter: return cell_after(p);
    case CellRule::kBefore: return cell_at(p) - 1;
    default: return cell_at(p);
  }
}

/// "+12.5 m": an elevation relative to the start of the line.
std::string elevation_words(double metres) {
  char text[48];
  // The value is rounded to tenths and written with an explicit sign, so 3.04 gives "+3.0 m".
  std::snprintf(text, sizeof text, "%+.1f m", std::round(metres * 10.0) / 10.0);
  return text;
}

/// What the build made of a position: "km 2.250, cell 46, elevation +3.0 m".
std::string position_hint(std::int64_t p, CellRule rule, const ScenarioModel& model,
                          const std::vector<PlotPoint>& elevation) {
  const std::int64_t cell = hinted_cell(rule, p);
  std::string label = km_text(p) + ", cell " + std::to_string(cell);
  // Elevation is shown only for a cell in the track that also has a point in the profile. A
  // position outside a built track says so, and with no track at all only km and cell remain.
  if (model.in_track(cell) && static_cast<std::size_t>(cell) < elevation.size()) {
    label += ", elevation " + elevation_words(elevation[static_cast<std::size_t>(cell)].y);
  } else if (model.has_track()) {
    label += ", beyond the track";
  }
  return label;
}

}  // namespace

std::vector<EditorHint> editor_hints(std::string_view text, DescriptionFile file, int first_line, int last_line,
                                     const ScenarioModel& model) {
  std::vector<EditorHint> hints;
  const std::vector<std::string_view> lines = lines_of(text);
  // The range is clamped to the lines the text has, and a first_line below 1 starts at 1, so an
  // empty or inverted range gives no hints.
  const int last = std::min(last_line, static_cast<int>(lines.size()));
  std::vector<PlotPoint> elevation;  // drawn once, when a position asks for it
  for (int line = std::max(first_line, 1); line <= last; ++line) {
    const std::vector<LineField> fields = fields_of_line(lines[static_cast<std::size_t>(line - 1)]);
    if (fields.empty()) continue;
    const KeywordGuide* guide = keyword_of_field(fields.front().text, file);
    if (guide == nullptr) continue;
    // Fields past the guide's values get no hint, and a line that stops short gets hints only for
    // the values it has.
    const std::size_t shown = std::min(fields.size() - 1, guide->values.size());
    for (std::size_t i = 0; i < shown; ++i) {
      const ValueGuide& value = guide->values[i];
      const LineField& field = fields[i + 1];
      hints.push_back({line, field.column, std::string(value.name) + ":", true});
      const std::optional<std::int64_t> number = number_in(field.text);
      // Values without a cell rule, and fields that hold no whole number, get only their name.
      if (value.cell == CellRule::kNone || !number) continue;
      if (elevation.empty() && model.has_track()) elevation = elevation_profile(model.track);
      hints.push_back({line, field.end_column, position_hint(*number, value.cell, model, elevation), false});
    }
  }
  return hints;
}

}  // namespace sb
