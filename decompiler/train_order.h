#pragma once
// The order of the train description's lines. Approach marks are written
// whatever a cell holds, so where the marks of two lines meet, the stored mark
// tells which came last; a station cell replaces what lay in its cell, so that
// object came before the station; stations keep their numbers' order; and a
// station that ends the parse comes last.

#include <cstdint>
#include <vector>

#include "decompiler/description.h"
#include "decompiler/station_reading.h"
#include "model/model.h"

namespace sb::decompiler {

/// One line of the train body and what the order must respect.
struct TrainObject {
  TrainLine line;
  MarkWrites marks;          ///< the approach marks it lays
  std::int64_t before = -1;  ///< index of an object it must precede, -1 when none
  bool last = false;         ///< it ends the parse: every other line comes first
};

/// Orders `objects` (given in the conventional order: stations, slowdowns,
/// signals, points) so that the marks they lay end as `track` holds them.
/// Refuses a mark no line lays, or constraints that contradict each other.
std::vector<TrainLine> order_train(std::vector<TrainObject> objects, const std::vector<TrackCell>& track);

}  // namespace sb::decompiler
