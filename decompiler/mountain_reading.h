#pragma once
// Mountain lines from the mountain kinds and markers of the track. A span lays
// its kind on every cell it covers and, with markers, a marker on every fourth
// cell that is still empty; a span starting within 150 m after the end of the
// line before it becomes kind 3.

#include <cstdint>
#include <vector>

#include "decompiler/description.h"
#include "model/model.h"

namespace sb::decompiler {

/// The mountain lines, in file order, that lay the stored kinds and markers.
/// A cell that now holds an object may have hidden a marker; an empty cell
/// never had one, unless it is among `taken_later` (cells the post-pass took).
/// Refuses when the spans would exceed the 80 a line may have.
std::vector<MountainLine> read_mountains(const std::vector<TrackCell>& track, std::int64_t upper,
                                         const std::vector<std::int64_t>& taken_later);

}  // namespace sb::decompiler
