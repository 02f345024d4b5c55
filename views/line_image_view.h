#pragma once
// What a line image file holds: the route plan's points, its length along the
// polyline, its bounding box and the kinds of its values.

#include <cstddef>
#include <iosfwd>
#include <string>

#include "model/model.h"

namespace sb {

/// A point of the grid whose x and y both hold a number that a route plan can
/// hold (the decoder refuses any other; a grid made in memory may have them).
inline bool is_point(const GridValue& x, const GridValue& y) {
  return x.kind != ValueKind::kEmpty && y.kind != ValueKind::kEmpty && is_route_coordinate(x.value) &&
         is_route_coordinate(y.value);
}
inline bool has_point(const Grid& grid, std::size_t i) { return is_point(grid.x[i], grid.y[i]); }

struct GridSummary {
  std::size_t points = 0;
  std::size_t drawn = 0;                                      ///< points with both values set
  double length = 0.0;                                        ///< metres along the polyline between drawn neighbours
  double min_x = 0.0, max_x = 0.0, min_y = 0.0, max_y = 0.0;  ///< of the drawn points
  std::size_t empty = 0, whole = 0, real = 0;                 ///< values of each kind, x and y together
};

GridSummary summarize_grid(const Grid& grid);

void print_line_image(std::ostream& out, const std::string& path, const Grid& grid);

}  // namespace sb
