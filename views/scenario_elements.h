#pragma once
// A decoded scenario as its author wrote it: settings, curves, stations,
// signals, slowdowns, boards and abbattimento points, each with its position
// and the values of its description line. Read with the decompiler's readings
// where they apply, so that both tools see the same scenario.

#include <cstdint>
#include <optional>
#include <string>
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

/// Text of a value as the comparison shows it.
std::string value_text(const ElementValue& value);

}  // namespace sb
