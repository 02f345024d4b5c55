#pragma once
// A decoded scenario as its author wrote it: settings, curves, stations,
// signals, slowdowns, boards and abbattimento points, each with its position
// and the values of its description line. Read with the decompiler's readings
// where they apply, so that both tools see the same scenario.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "format/scenario_files.h"

namespace sb {

/// A value of an element: a number, or a text (UTF-8).
using ElementValue = std::variant<std::int64_t, std::string>;

/// One element of a scenario.
struct ScenarioElement {
  std::string kind;                      ///< "setting", "curve", "station", "signal", …
  std::string name;                      ///< what tells it apart besides its position: a setting's or a station's name
  std::optional<std::int64_t> position;  ///< metres; none for settings
  std::optional<std::int64_t> end;       ///< metres, for a curve
  std::vector<std::pair<std::string, ElementValue>> values;  ///< in the order of its description line
  std::optional<std::int64_t> cell;      ///< the track cell it takes, for an object of the track
};

/// The general section and the train's settings (entries 81 to 86).
std::vector<ScenarioElement> read_settings(const ScenarioHeader& header);

/// The curves of the route plan, one per maximal run of one class and side,
/// with a "route plan" element when the plan was not drawn to its end.
/// Nothing when no sequence of curves draws the grid.
std::optional<std::vector<ScenarioElement>> read_curves(const Grid& grid, std::int64_t track_upper);

/// The stations in timetable order, with the values of their lines.
std::vector<ScenarioElement> read_station_elements(const ScenarioHeader& header, std::int64_t track_upper);

/// Signals, slowdowns, maximum-speed boards, indication boards and
/// abbattimento points, in track order. A position is where its cell begins,
/// as the files keep no more.
std::vector<ScenarioElement> read_track_objects(const std::vector<TrackCell>& track, const ScenarioHeader& header);
/// The same without the profile beside the track: an indication board then
/// shows the number of the header entry that holds its text.
std::vector<ScenarioElement> read_track_objects(const std::vector<TrackCell>& track);

/// The object that cell `cell` holds, decoded as `read_track_objects` decodes
/// it; nothing for a cell that holds none (a station cell, a mark, the other
/// cells of a slowdown).
std::optional<ScenarioElement> track_object_at(const std::vector<TrackCell>& track, const ScenarioHeader* header,
                                               std::int64_t cell);

/// A number value of an element by its name; nothing when it has none.
std::optional<std::int64_t> number_value(const ScenarioElement& element, std::string_view name);

/// The values of an element as the author writes them: "sx 1, s1 5, s2 1, …".
std::string element_values_text(const ScenarioElement& element);

/// What the simulator gets of a signal, in a few words ("sx group 1: 5 1 0;
/// no dx group; no tempo (kept only when sx is 2)"); empty for other elements.
std::string signal_shows_text(const ScenarioElement& element);

/// Where an object's description line puts it and the cell that takes:
/// "30150 m (cell 604, from 30200 m)".
std::string written_position_text(const ScenarioElement& element);

/// Text of a value as the comparison shows it.
std::string value_text(const ElementValue& value);

}  // namespace sb
