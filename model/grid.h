#pragma once
// The route plan: one point (x, y) per metre of route.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sb {

/// Kind tag of a grid value, as written in the line image file.
enum class ValueKind : std::uint8_t { kEmpty = 0, kWhole = 2, kReal = 5 };

/// The farthest a route plan reaches from its start, with room to spare: at
/// most a million one-metre steps, each lengthened less than a hundredfold by
/// the sharpest curves. A coordinate beyond it comes from a damaged file.
inline constexpr double kFarthestCoordinate = 1e9;

/// A value that can be a coordinate of a route plan: finite and within reach
/// (a NaN is neither).
inline bool is_route_coordinate(double v) { return v >= -kFarthestCoordinate && v <= kFarthestCoordinate; }

/// A grid value: empty, a 16-bit whole number, or a double.
struct GridValue {
  ValueKind kind = ValueKind::kEmpty;
  double value = 0.0;  ///< the number, whole or real

  bool operator==(const GridValue&) const = default;
};

/// The route plan: one point (x, y) per metre, points 0 to T.
struct Grid {
  std::vector<GridValue> x;
  std::vector<GridValue> y;

  std::size_t points() const { return x.size(); }
};

}  // namespace sb
