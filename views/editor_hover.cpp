/*
 * Answers a hover at a line and byte column. The line is split into fields, the field under the
 * cursor is chosen, and the keyword's guide decides the text. The keyword field gets the guide's
 * Markdown. A position value holding a whole number is mapped to a cell and described with what
 * the compiled track holds there and which source line placed its object. Other values get their
 * name and meaning. A station line also gets the entry its train file line produced, found through
 * the provenance entries. cell_summary turns one track cell into words for these texts.
 */
#include "views/editor_hover.h"

#include <vector>

#include "analysis/keyword_guide.h"
#include "analysis/profile_contents.h"
#include "analysis/scenario_elements.h"
#include "views/editor_fields.h"
#include "views/track_cells.h"

namespace sb {
namespace {

std::string source_words(SourceLine source) {
  switch (source.origin) {
    // Only line and train origins carry a line number; kNone leaves the switch and gives an empty
    // text.
    case SourceLine::Origin::kLine: return "line file line " + std::to_string(source.line);
    case SourceLine::Origin::kTrain: return "train file line " + std::to_string(source.line);
    case SourceLine::Origin::kPostPass: return "the signalling pass";
    case SourceLine::Origin::kNone: break;
  }
  return "";
}

// The same mapping the inlay hints use: kBefore takes the cell before the one p falls in, kAfter
// defers to cell_after, and any other rule takes the cell p falls in.
std::int64_t cell_of(CellRule rule, std::int64_t p) {
  switch (rule) {
    case CellRule::kAfter: return cell_after(p);
    case CellRule::kBefore: return cell_at(p) - 1;
    default: return cell_at(p);
  }
}

/// What the track holds at the cell a position value takes.
std::string position_text(const ValueGuide& value, std::int64_t p, const ScenarioModel& model,
                          const Provenance& provenance) {
  // A value of 22650 starts as "**name** 22650 m: km 22.650".
  std::string text = "**" + std::string(value.name) + "** " + std::to_string(p) + " m: " + km_text(p);
  const std::int64_t cell = cell_of(value.cell, p);
  text += ", cell " + std::to_string(cell) + "\n\n";
  // A cell outside the track stops here, because cell_summary reads the track with at(), which
  // throws for an index past its end.
  if (!model.in_track(cell)) {
    text += model.has_track() ? "beyond the track (cells 0 to " + std::to_string(model.track_upper) + ")"
                              : "no track was built";
    return text;
  }
  text += "cell " + std::to_string(cell) + " (" + std::to_string(cell * kCellLength) +
          " m): " + cell_summary(model.track, &model.header, cell);
  // The source is added only when the provenance names one for the cell's object part.
  if (const SourceLine by = provenance.of(cell, CellPart::kObject))
    text += "\n\nits object placed by " + source_words(by);
  return text;
}

/// The station entry a train file line wrote, with its area and time.
std::string station_text(int line, const ScenarioModel& model, const Provenance& provenance) {
  // A station is matched by the train file line that wrote its entry, and its number indexes
  // provenance.entries. Numbers outside that vector are skipped.
  const SourceLine wanted{SourceLine::Origin::kTrain, line};
  for (const StationInfo& s : list_stations(model.header)) {
    if (s.number < 0 || static_cast<std::size_t>(s.number) >= provenance.entries.size()) continue;
    if (provenance.entries[static_cast<std::size_t>(s.number)] != wanted) continue;
    // The station cell is area_end / kCellLength - 1, the cell before the one area_end falls in. A
    // time of 0 is worded by station_time_text and any other time by clock_text.
    return "station entry " + std::to_string(s.number) + ", kind " + std::to_string(s.kind) + ": area " +
           std::to_string(s.area_start) + " to " + std::to_string(s.area_end) + " m, station cell " +
           std::to_string(s.area_end / kCellLength - 1) + ", " +
           (s.time == 0 ? station_time_text(s.time) : "time " + clock_text(s.time));
  }
  // Reached when no station's entry comes from this line.
  return "this station has no entry in the build (a fault comes before it)";
}

}  // namespace

std::string cell_summary(const std::vector<TrackCell>& track, const ScenarioHeader* header, std::int64_t cell) {
  // at() throws on an index past the track, so callers check in_track first.
  const TrackCell& c = track.at(static_cast<std::size_t>(cell));
  std::string text = cell_type_name(c.type);
  // An object that resolves to an element is shown in the author's values. An object that does not
  // falls back to its raw payload words.
  if (const std::optional<ScenarioElement> object = track_object_at(track, header, cell)) {
    text += " at " + written_position_text(*object) + ": " + element_values_text(*object);
    if (const std::string shows = signal_shows_text(*object); !shows.empty()) text += " (" + shows + ")";
  } else if (has_object(c)) {
    text += " (words " + std::to_string(c.word1) + " " + std::to_string(c.word2) + " " + std::to_string(c.word3) + " " +
            std::to_string(c.word4) + ", time " + std::to_string(c.signal_time) + ", mark " +
            std::to_string(c.approach_mark) + ")";
  }
  const std::optional<int> gradient = gradient_per_mille(c.gradient);
  // An unset gradient says "not set". A positive one gets an explicit plus, and a negative one
  // keeps the minus that to_string writes.
  text +=
      "; gradient " + (gradient ? (*gradient > 0 ? "+" : "") + std::to_string(*gradient) + " per mille" : "not set");
  text += "; speed limit " + std::to_string(speed_kmh(c.speed_limit)) + " km/h";
  text += "; adhesion " + std::to_string(c.adhesion);
  if (c.mountain_kind != 0) text += "; mountain kind " + std::to_string(c.mountain_kind);
  return text;
}

std::optional<HoverText> describe_at(std::string_view text, DescriptionFile file, int line, int column,
                                     const ScenarioModel& model, const Provenance& provenance) {
  const std::vector<std::string_view> lines = lines_of(text);
  if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return std::nullopt;
  const std::vector<LineField> fields = fields_of_line(lines[static_cast<std::size_t>(line - 1)]);
  const int at = field_at(fields, column);
  // field_at answered a field, so fields is not empty and fields.front() below is valid.
  if (at < 0) return std::nullopt;
  const KeywordGuide* guide = keyword_of_field(fields.front().text, file);
  if (!guide) return std::nullopt;
  const LineField& field = fields[static_cast<std::size_t>(at)];
  HoverText hover{"", field.column, field.end_column};
  const bool station = guide->keyword == "stazione";
  if (at == 0) {
    hover.markdown = keyword_markdown(*guide);
  } else if (static_cast<std::size_t>(at) <= guide->values.size()) {
    const ValueGuide& value = guide->values[static_cast<std::size_t>(at - 1)];
    const std::optional<std::int64_t> number = number_in(field.text);
    if (value.cell != CellRule::kNone && number) {
      hover.markdown = position_text(value, *number, model, provenance);
    } else {
      hover.markdown = "**" + std::string(value.name) + "**: " + std::string(value.meaning) + " (value " +
                       std::to_string(at) + " of " + std::string(guide->keyword) + ")";
    }
  } else {
    hover.markdown = "a value past the " + std::to_string(guide->values.size()) + " of " + std::string(guide->keyword) +
                     ": it is read as a keyword field";
  }
  // Appended for every field of a station line, the keyword included.
  if (station) hover.markdown += "\n\n" + station_text(line, model, provenance);
  return hover;
}

}  // namespace sb
