#pragma once
// From the checked files to the two descriptions: every reading of the
// decompiler in the order their results depend on each other.

#include "decompiler/description.h"
#include "decompiler/scenario_frame.h"
#include "format/binary_decoder.h"
#include "model/model.h"

namespace sb::decompiler {

/// The descriptions whose compile gives `grid`, `header` and the track of
/// `frame`, as far as the files tell; refuses what no description gives.
Description recover(const ScenarioFrame& frame, const Grid& grid, const ScenarioHeader& header);

}  // namespace sb::decompiler
