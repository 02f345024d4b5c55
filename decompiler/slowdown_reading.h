#pragma once
// Slowdowns of the train description, from their start, end, warning and
// approach cells. A station cell may have replaced a start or a warning: its
// surviving words then tell which slowdown lay there.

#include <cstdint>
#include <set>
#include <vector>

#include "decompiler/description.h"
#include "model/model.h"

namespace sb::decompiler {

struct SlowdownReading {
  SlowdownLine line;
  std::int64_t start_cell = 0;
  /// The station cell that later replaced one of its cells, -1 when none: the
  /// slowdown must come before that station.
  std::int64_t under_station = -1;
};

/// One slowdown per start cell, plus those whose start or warning a station
/// replaced; claims those station cells from `station_cells`.
std::vector<SlowdownReading> read_slowdowns(const std::vector<TrackCell>& track, std::int64_t upper,
                                            std::set<std::int64_t>& station_cells, std::set<UnknownValue>& unknown);

}  // namespace sb::decompiler
