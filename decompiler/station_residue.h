#pragma once
// What lay in a station cell before the station replaced it. The station
// writes only the cell type and word 1: words 2 to 4, the signal time and the
// marks a signal laid before it survive, and an indication board keeps its
// header entry.

#include <cstdint>
#include <set>
#include <vector>

#include "decompiler/board_reading.h"
#include "decompiler/signal_reading.h"
#include "decompiler/station_reading.h"
#include "model/model.h"

namespace sb::decompiler {

struct StationResidue {
  std::vector<SignalReading> signals;        ///< signals a station replaced
  std::vector<SpeedBoardLine> speed_boards;  ///< boards standing in for other replaced objects
};

/// Rebuilds the objects under the station cells still in `station_cells`:
/// a signal where a signal time or marks no other line lays are left, a lost
/// indication board (its position is set in `boards`) where nothing is left,
/// and a speed board carrying the surviving words elsewhere.
StationResidue resolve_station_cells(const std::vector<TrackCell>& track, std::set<std::int64_t>& station_cells,
                                     const std::vector<StationReading>& stations,
                                     const std::vector<SignalReading>& signals, IndicationBoards& boards,
                                     std::set<UnknownValue>& unknown);

}  // namespace sb::decompiler
