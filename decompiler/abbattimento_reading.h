#pragma once
// Abbattimento points of the train description, from the track as the parse
// left it (the post-pass's own points already taken out).

#include <cstdint>
#include <set>
#include <vector>

#include "decompiler/description.h"
#include "model/model.h"

namespace sb::decompiler {

/// One line per cell of type 12 or 13, in track order. A point stands in the
/// cell of its position, so cell c is position 50 c.
std::vector<AbbattimentoLine> read_abbattimento(const std::vector<TrackCell>& track, std::int64_t upper,
                                                std::set<UnknownValue>& unknown);

}  // namespace sb::decompiler
