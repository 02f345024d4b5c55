/*
 * Describes one track file, as text or as JSON, with the same sections in the same order: the cell
 * count, format stamp and competition code, counts per cell type, the cells that hold objects, the
 * objects as their description lines give them, the slowdowns, and the runs of four per-cell
 * profiles. Each section but the counts is limited to the cells of a TrackWindow. When no header
 * is given, objects are read from the track alone. print_track_position instead explains a single
 * metre.
 */
#include "views/track_view.h"

#include <algorithm>
#include <array>
#include <iomanip>
#include <map>
#include <ostream>
#include <string_view>

#include "analysis/scenario_elements.h"
#include "text/terminal_text.h"
#include "views/editor_fields.h"
#include "views/editor_hover.h"
#include "views/view_json.h"

namespace sb {
namespace {

struct ProfileField {
  const char* key;    ///< JSON key
  const char* title;  ///< heading of the text listing
  std::uint8_t TrackCell::*field;
};

// The order here is the order of the profile sections in the text listing and of the keys under
// "profiles" in JSON.
constexpr std::array<ProfileField, 4> kProfiles = {{
    {"gradient", "gradient (per mille)", &TrackCell::gradient},
    {"speed_limit", "speed limit (km/h)", &TrackCell::speed_limit},
    {"adhesion", "adhesion", &TrackCell::adhesion},
    {"mountain_kind", "mountain kind", &TrackCell::mountain_kind},
}};

/// The run's value in the unit its heading names; nothing for an unset gradient.
std::optional<int> run_value(const ProfileField& profile, int raw) {
  // Profiles are told apart by member pointer; adhesion and mountain kind are shown as their
  // stored bytes.
  if (profile.field == &TrackCell::gradient) return gradient_per_mille(raw);
  if (profile.field == &TrackCell::speed_limit) return speed_kmh(raw);
  return raw;
}

// Only gradients get a "+" for positive values, so climbs and descents read apart; a missing
// value, an unset gradient, reads "not set".
std::string signed_text(std::optional<int> value, bool with_sign) {
  if (!value) return "not set";
  return (with_sign && *value > 0 ? "+" : "") + std::to_string(*value);
}

// Empty cells are left out; the map keeps types in ascending number order, which is the order the
// summary lists them in.
std::map<int, int> count_types(const std::vector<TrackCell>& track) {
  std::map<int, int> counts;
  for (const TrackCell& c : track) {
    if (c.type != kEmptyCell) ++counts[c.type];
  }
  return counts;
}

// Fixed-width columns line up under the heading print_cells writes; the byte fields are widened to
// int so they print as numbers, not characters.
void print_cell(std::ostream& out, std::size_t index, const TrackCell& c) {
  out << std::setw(6) << index << std::setw(10) << index * kCellLength << "  " << std::left << std::setw(34)
      << cell_type_name(c.type) << std::right;
  for (int word : {c.word1, c.word2, c.word3, c.word4}) out << std::setw(7) << word;
  out << std::setw(6) << int{c.signal_time} << std::setw(6) << int{c.approach_mark} << "\n";
}

void print_cells(std::ostream& out, const std::vector<TrackCell>& track, TrackWindow window) {
  out << "\n  cell  position  type                                word1  word2  word3  word4  time  mark\n";
  // The loop stops at the track's end or the window's last cell, whichever comes first, so the
  // default SIZE_MAX window shows every cell.
  for (std::size_t i = window.first_cell; i < track.size() && i <= window.last_cell; ++i) {
    if (has_object(track[i])) print_cell(out, i, track[i]);
  }
}

bool element_in(const ScenarioElement& e, TrackWindow window) {
  // An element with no cell or a negative cell is never shown, and element_json relies on this
  // check before it reads the cell.
  return e.cell && *e.cell >= 0 && window.holds(static_cast<std::size_t>(*e.cell));
}

/// One object as its description line gives it, with the cell it takes.
void print_element(std::ostream& out, const ScenarioElement& e) {
  out << "  " << std::left << std::setw(19) << e.kind << std::right << " " << escape_controls(written_position_text(e))
      << ": " << escape_controls(element_values_text(e)) << "\n";
  if (const std::string shows = signal_shows_text(e); !shows.empty()) out << "      " << shows << "\n";
}

void print_elements(std::ostream& out, const std::vector<ScenarioElement>& elements, TrackWindow window) {
  out << "\nas written (position: the first that takes the cell)\n";
  for (const ScenarioElement& e : elements) {
    if (element_in(e, window)) print_element(out, e);
  }
}

void print_slowdowns(std::ostream& out, const std::vector<TrackCell>& track, TrackWindow window) {
  out << "\nslowdowns\n";
  for (const Slowdown& s : find_slowdowns(track)) {
    // A slowdown is kept or dropped by its start cell alone, so one that starts before the window
    // is not listed even if it reaches into it.
    if (!window.holds(s.start)) continue;
    out << "  " << s.speed << " km/h from cell " << s.start << " (" << s.start * kCellLength << " m)";
    if (s.end) out << " to cell " << *s.end << " (" << *s.end * kCellLength << " m)";
    if (s.warning) out << ", warning at cell " << *s.warning << " (" << *s.warning * kCellLength << " m)";
    out << "\n";
  }
}

// Overlap test: a run that only partly lies in the window is kept and shown with its full bounds,
// not cut to the window.
bool run_in(const CellRun& run, TrackWindow window) {
  return run.last >= window.first_cell && run.first <= window.last_cell;
}

void print_runs(std::ostream& out, const std::vector<TrackCell>& track, TrackWindow window) {
  for (const ProfileField& profile : kProfiles) {
    out << "\n" << profile.title << "\n";
    for (const CellRun& run : runs_of(track, profile.field)) {
      if (!run_in(run, window)) continue;
      // The end metre is where the run's last cell ends, (last + 1) times kCellLength, so
      // consecutive runs share their boundary metre.
      out << "  cells " << std::setw(5) << run.first << " to " << std::setw(5) << run.last << std::setw(9)
          << run.first * kCellLength << " to " << std::setw(7) << (run.last + 1) * kCellLength << " m  "
          << signed_text(run_value(profile, run.raw), profile.field == &TrackCell::gradient) << "\n";
    }
  }
}

nlohmann::ordered_json cell_json(std::size_t index, const TrackCell& c) {
  return {{"index", index},
          {"position_m", index * kCellLength},
          {"type", c.type},
          {"type_name", cell_type_name(c.type)},
          {"words", {c.word1, c.word2, c.word3, c.word4}},
          {"signal_time", c.signal_time},
          {"approach_mark", c.approach_mark}};
}

nlohmann::ordered_json runs_json(const std::vector<TrackCell>& track, TrackWindow window) {
  nlohmann::ordered_json profiles = nlohmann::ordered_json::object();
  for (const ProfileField& profile : kProfiles) {
    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    for (const CellRun& run : runs_of(track, profile.field)) {
      if (!run_in(run, window)) continue;
      const std::optional<int> value = run_value(profile, run.raw);
      // "value" is null where run_value gives nothing, that is for a gradient byte of 0, while
      // "raw" always keeps the stored byte.
      runs.push_back({{"first_cell", run.first},
                      {"last_cell", run.last},
                      {"from_m", run.first * kCellLength},
                      {"to_m", (run.last + 1) * kCellLength},
                      {"raw", run.raw},
                      {"value", value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr)}});
    }
    profiles[profile.key] = runs;
  }
  return profiles;
}

nlohmann::ordered_json optional_cell(std::optional<std::size_t> cell) {
  return cell ? nlohmann::ordered_json(*cell) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json slowdowns_json(const std::vector<TrackCell>& track, TrackWindow window) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Slowdown& s : find_slowdowns(track)) {
    if (!window.holds(s.start)) continue;
    list.push_back({{"speed_kmh", s.speed},
                    {"start_cell", s.start},
                    {"end_cell", optional_cell(s.end)},
                    {"warning_cell", optional_cell(s.warning)}});
  }
  return list;
}

nlohmann::ordered_json element_json(const ScenarioElement& e) {
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& [name, value] : e.values) {
    // Each value keeps its type in JSON: numbers as numbers, texts as strings.
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
      values[name] = *n;
    } else {
      values[name] = std::get<std::string>(value);
    }
  }
  nlohmann::ordered_json json = {{"kind", e.kind},
                                 {"position_m", e.position ? nlohmann::ordered_json(*e.position) : nullptr},
                                 {"cell", *e.cell},
                                 {"cell_start_m", *e.cell * kCellLength},
                                 {"values", values}};
  // "shows" is only present for an element whose signal text is not empty.
  if (const std::string shows = signal_shows_text(e); !shows.empty()) json["shows"] = shows;
  return json;
}

nlohmann::ordered_json elements_json(const std::vector<TrackCell>& track, const ScenarioHeader* header,
                                     TrackWindow window) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ScenarioElement& e : header ? read_track_objects(track, *header) : read_track_objects(track)) {
    if (element_in(e, window)) list.push_back(element_json(e));
  }
  return list;
}

}  // namespace

// Cell 1's first two words hold the format stamp and the competition code; at() throws
// std::out_of_range on a track of fewer than two cells.
std::int16_t track_format_stamp(const std::vector<TrackCell>& track) { return track.at(1).word1; }
std::int16_t track_competition_code(const std::vector<TrackCell>& track) { return track.at(1).word2; }

void print_track(std::ostream& out, const std::string& path, const std::vector<TrackCell>& track,
                 const ScenarioHeader* header, TrackWindow window) {
  const std::size_t upper = track.size() - 1;
  out << escape_controls(path) << ": track, " << track.size() << " cells (0 to " << upper << ", 0 to "
      << upper * kCellLength << " m)\n";
  out << "format stamp " << track_format_stamp(track) << ", competition code " << track_competition_code(track) << "\n";
  out << "objects:";
  const char* separator = " ";
  for (const auto& [type, count] : count_types(track)) {
    out << separator << count << " " << cell_type_name(static_cast<std::uint8_t>(type));
    separator = ", ";
  }
  out << "\n";
  // The "shown" line appears only when the window narrows the track; its end is clamped to the
  // last cell, since an open end is SIZE_MAX.
  if (window.first_cell > 0 || window.last_cell < upper) {
    out << "shown: cells " << window.first_cell << " to " << std::min(window.last_cell, upper) << " ("
        << window.first_cell * kCellLength << " to " << (std::min(window.last_cell, upper) + 1) * kCellLength
        << " m)\n";
  }
  print_cells(out, track, window);
  print_elements(out, header ? read_track_objects(track, *header) : read_track_objects(track), window);
  print_slowdowns(out, track, window);
  print_runs(out, track, window);
}

void print_track_position(std::ostream& out, const std::string& path, const std::vector<TrackCell>& track,
                          const ScenarioHeader* header, std::int64_t metre) {
  const std::size_t upper = track.size() - 1;
  out << escape_controls(path) << ": track, " << track.size() << " cells (0 to " << upper << ", 0 to "
      << upper * kCellLength << " m)\n";
  const std::int64_t cell = metre / kCellLength;
  // The sign is checked before the cast, so a negative metre is reported instead of turning into a
  // huge cell index.
  if (metre < 0 || static_cast<std::size_t>(cell) > upper) {
    out << metre << " m is beyond the track\n";
    return;
  }
  out << metre << " m (" << km_text(metre) << ") lies in cell " << cell << " (" << cell * kCellLength << " to "
      << (cell + 1) * kCellLength << " m)\n";
  out << "cell " << cell << ": " << escape_controls(cell_summary(track, header, cell)) << "\n";
  // Also lists objects whose written position lies less than one cell length before the metre but
  // which were placed in another cell, so the reader sees where those objects ended up; objects in
  // the metre's own cell are already covered by the summary above.
  for (const ScenarioElement& e : header ? read_track_objects(track, *header) : read_track_objects(track)) {
    if (!e.position || !e.cell || *e.cell == cell) continue;
    if (metre < *e.position || metre >= *e.position + kCellLength) continue;
    out << e.kind << " written at " << metre << " m takes cell " << *e.cell << ": "
        << escape_controls(cell_summary(track, header, *e.cell)) << "\n";
  }
}

nlohmann::ordered_json track_json(const std::string& path, const std::vector<TrackCell>& track,
                                  const ScenarioHeader* header, TrackWindow window) {
  nlohmann::ordered_json counts = nlohmann::ordered_json::object();
  // Counts are keyed by type name rather than number, in ascending type order.
  for (const auto& [type, count] : count_types(track)) counts[cell_type_name(static_cast<std::uint8_t>(type))] = count;
  nlohmann::ordered_json cells = nlohmann::ordered_json::array();
  // Same window walk as print_cells, so the "objects" array matches the text listing cell for
  // cell.
  for (std::size_t i = window.first_cell; i < track.size() && i <= window.last_cell; ++i) {
    if (has_object(track[i])) cells.push_back(cell_json(i, track[i]));
  }
  return {{"file", path},
          {"kind", "track"},
          {"cells", track.size()},
          {"format_stamp", track_format_stamp(track)},
          {"competition_code", track_competition_code(track)},
          {"cell_counts", counts},
          {"objects", cells},
          {"elements", elements_json(track, header, window)},
          {"slowdowns", slowdowns_json(track, window)},
          {"profiles", runs_json(track, window)}};
}

}  // namespace sb
