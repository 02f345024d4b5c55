#pragma once
// Stations of the train description, from header entries 1 upward: values,
// area, timetable time, and what the compiler did on the track for them.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "decompiler/description.h"
#include "format/binary_decoder.h"

namespace sb::decompiler {

/// Approach marks one line lays: (cell, value), in the order it writes them.
using MarkWrites = std::vector<std::pair<std::int64_t, std::uint8_t>>;

struct StationReading {
  StationLine line;
  std::int64_t cell = -1;  ///< its station cell, -1 when it writes none
  MarkWrites marks;
  bool ends_parse = false;    ///< the parse stops at this station (it must be the last line)
  bool leaves_parse = false;  ///< a position beyond the track: the parse leaves its loop here
};

/// Number of station entries: the last entry from 1 up that holds more than a text.
std::int64_t count_stations(const ScenarioHeader& header);

/// Stations 1 to `count` in file order. `board_slot` is the entry the next
/// indication board would have taken (80 minus the boards).
std::vector<StationReading> read_stations(const ScenarioHeader& header, std::int64_t count, std::int64_t board_slot,
                                          std::int64_t upper, std::set<UnknownValue>& unknown);

}  // namespace sb::decompiler
