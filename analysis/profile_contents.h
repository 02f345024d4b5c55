#pragma once
// What a profile file holds besides its settings: the stations in timetable
// order and the indication-board texts, and the times as a clock shows them.

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

namespace sb {

/// One station of the header (entries 1 upward, in timetable order).
struct StationInfo {
  int number = 0;    ///< its header entry
  std::string name;  ///< Windows-1252
  int kind = 0;
  std::int32_t position = 0;  ///< metres
  std::int32_t area_start = 0;
  std::int32_t area_end = 0;
  std::int32_t time = 0;  ///< seconds since midnight
};

/// One indication-board text (entries 80 downward).
struct BoardText {
  int entry = 0;
  std::string text;  ///< Windows-1252
};

/// The board texts: entries from 80 down that hold a text and nothing else.
std::vector<BoardText> list_board_texts(const ScenarioHeader& header);

/// The stations: entries from 1 up to the first empty one, below the boards.
std::vector<StationInfo> list_stations(const ScenarioHeader& header);

/// Seconds since midnight as hh:mm:ss (hours may pass 24; negative times get a sign).
std::string clock_text(std::int32_t seconds);
/// A station's timetable time; "no time" for 0, which stations without one hold.
std::string station_time_text(std::int32_t seconds);

}  // namespace sb
