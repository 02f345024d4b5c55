#pragma once
// Telling the compiler's own abbattimento points from those of the train
// description. The post-pass places points of value 180 on free cells (and
// caps points already there to 180); a point of another value is always the
// description's, one of value 180 may be either.

#include <cstdint>
#include <vector>

#include "model/model.h"

namespace sb::decompiler {

/// The track as the parse left it, before the post-pass.
struct PrePass {
  std::vector<TrackCell> track;
  /// Cells the post-pass took: free before it, empty or a mountain marker.
  std::vector<std::int64_t> compiler_cells;
  bool settled = false;  ///< the compiler's post-pass on `track` gives the stored track back
};

/// Separates the points. The post-pass is replayed over the track without
/// the candidates; where it asks whether a candidate's cell is free, it takes
/// the point as its own if it can, and the point is the description's
/// otherwise. A choice that makes the replay place a point the track does not
/// hold is taken back, latest first. The result is checked with the
/// compiler's own post-pass.
PrePass before_post_pass(const std::vector<TrackCell>& track, std::int64_t upper);

}  // namespace sb::decompiler
