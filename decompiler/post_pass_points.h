#pragma once
// Telling the compiler's own abbattimento points from those of the train
// description. The post-pass places points of value 180 on free cells (and
// caps points already there to 180); a point of another value is always the
// description's.

#include <cstdint>
#include <vector>

#include "compiler/model.h"

namespace sb::decompiler {

/// The track as the parse left it: the points the post-pass would place
/// itself removed. A candidate is kept only where the post-pass, run on the
/// track without it, would not put a point; as a kept point changes the
/// post-pass's choices, the separation is repeated until it settles.
struct PrePass {
  std::vector<TrackCell> track;
  /// Cells the post-pass took: free before it, empty or a mountain marker.
  std::vector<std::int64_t> compiler_cells;
  bool settled = false;              ///< the post-pass on `track` gives the stored track back
};

PrePass before_post_pass(const std::vector<TrackCell>& track, std::int64_t upper);

}  // namespace sb::decompiler
