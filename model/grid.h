#pragma once
// The route plan: one point (x, y) per metre of route.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sb {

/// Kind tag of a grid value, as written in the line image file.
enum class ValueKind : std::uint8_t { kEmpty = 0, kWhole = 2, kReal = 5 };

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
