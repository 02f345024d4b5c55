#pragma once
// The first checks of a decompilation: the three files belong together, carry
// this compiler's stamps, and were built under the given identity.

#include <cstdint>
#include <vector>

#include "format/binary_decoder.h"
#include "model/model.h"
#include "model/scenario_identity.h"

namespace sb::decompiler {

/// Sizes of the scenario, and its track as it stood before the stamps.
struct ScenarioFrame {
  std::int64_t route_length = 0;  ///< T: the grid holds points 0 to T
  std::int64_t upper = 0;         ///< U: the track holds cells 0 to U
  std::vector<TrackCell> track;   ///< cell 1 without its stamp and plain code
};

/// Checks sizes, format stamps, competition codes and the identity copies in
/// entries 85 and 86; refuses with the first that does not hold.
ScenarioFrame check_frame(const Grid& grid, const ScenarioHeader& header, const std::vector<TrackCell>& track,
                          const ScenarioIdentity& identity);

}  // namespace sb::decompiler
