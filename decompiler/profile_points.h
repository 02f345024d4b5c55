#pragma once
// The points of a gradient, speed-limit or adhesion profile. A profile is
// written by a fill index that each point advances to its own cell (always by
// at least one cell), storing the value in force before the point; after the
// parse a closing fill carries the last value to cell U - 3.

#include <cstdint>
#include <vector>

namespace sb::decompiler {

/// A profile point: it stands at the start of `cell` and puts `field` in force.
struct FieldPoint {
  std::int64_t cell = 0;
  std::uint8_t field = 0;
  bool operator==(const FieldPoint&) const = default;
};

/// Points that make the fill write exactly the stored fields of cells 0 to U
/// (`fields.size()` = U + 1). `closed`: the closing fill ran, so the cells up to
/// U - 3 were all written; otherwise the parse stopped and cells after the last
/// non-zero field stay unwritten. No point stands beyond cell U - 2.
std::vector<FieldPoint> profile_points(const std::vector<std::uint8_t>& fields, bool closed);

/// Replays the fill: the fields that `points` (and the closing fill, when
/// `closed`) write into a track of `cells` cells starting at `initial`.
std::vector<std::uint8_t> replay_profile(const std::vector<FieldPoint>& points, std::size_t cells, bool closed,
                                         std::uint8_t initial);

}  // namespace sb::decompiler
