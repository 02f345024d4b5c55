#include "views/line_image_view.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>

#include "text/terminal_text.h"
#include "views/view_json.h"

namespace sb {
namespace {

void count_kind(GridSummary& s, ValueKind kind) {
  if (kind == ValueKind::kEmpty) ++s.empty;
  if (kind == ValueKind::kWhole) ++s.whole;
  if (kind == ValueKind::kReal) ++s.real;
}

void extend_box(GridSummary& s, double x, double y) {
  if (s.drawn == 0) {
    s.min_x = s.max_x = x;
    s.min_y = s.max_y = y;
    return;
  }
  s.min_x = std::min(s.min_x, x);
  s.max_x = std::max(s.max_x, x);
  s.min_y = std::min(s.min_y, y);
  s.max_y = std::max(s.max_y, y);
}

/// Metres to the millimetre, so that the output is short and stable.
double millimetres(double metres) { return std::round(metres * 1000.0) / 1000.0; }

}  // namespace

GridSummary summarize_grid(const Grid& grid) {
  GridSummary s;
  s.points = grid.points();
  bool previous = false;
  for (std::size_t i = 0; i < s.points; ++i) {
    count_kind(s, grid.x[i].kind);
    count_kind(s, grid.y[i].kind);
    const bool here = has_point(grid, i);
    if (here && previous)
      s.length += std::hypot(grid.x[i].value - grid.x[i - 1].value, grid.y[i].value - grid.y[i - 1].value);
    if (here) extend_box(s, grid.x[i].value, grid.y[i].value);
    s.drawn += here;
    previous = here;
  }
  return s;
}

void print_line_image(std::ostream& out, const std::string& path, const Grid& grid) {
  const GridSummary s = summarize_grid(grid);
  out << escape_controls(path) << ": line image, " << s.points << " points (0 to " << s.points - 1 << "), " << s.drawn
      << " of them drawn\n";
  out << std::fixed << std::setprecision(1);
  out << "route length along the polyline: " << s.length << " m\n";
  out << "bounding box: x " << s.min_x << " to " << s.max_x << " m, y " << s.min_y << " to " << s.max_y << " m\n";
  out << std::defaultfloat;
  out << "values: " << s.empty << " empty, " << s.whole << " whole, " << s.real << " real\n";
}

nlohmann::ordered_json line_image_json(const std::string& path, const Grid& grid) {
  const GridSummary s = summarize_grid(grid);
  return {{"file", path},
          {"kind", "line-image"},
          {"points", s.points},
          {"drawn_points", s.drawn},
          {"length_m", millimetres(s.length)},
          {"bounding_box",
           {{"min_x", millimetres(s.min_x)},
            {"max_x", millimetres(s.max_x)},
            {"min_y", millimetres(s.min_y)},
            {"max_y", millimetres(s.max_y)}}},
          {"value_kinds", {{"empty", s.empty}, {"whole", s.whole}, {"real", s.real}}}};
}

}  // namespace sb
