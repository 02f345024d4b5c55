/*
 * Reduces a route-plan grid to one GridSummary in a single pass, which both the text view and the
 * JSON view then format. Each step counts the kinds of the x and y values and grows the bounding
 * box from drawn points. It also adds the straight distance to the previous point when both points
 * are drawn, so a run of undrawn points breaks the polyline instead of bridging it. The text view
 * prints metres to one decimal, and the JSON view rounds them to the millimetre.
 */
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
  // The first drawn point seeds the box, since the zero defaults would otherwise pull it toward
  // the origin; this relies on drawn not yet counting the current point.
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
  // previous says whether the point just before was drawn. For example, drawn, undrawn, drawn adds
  // no length, because the third point's predecessor is undrawn.
  bool previous = false;
  GridValue before_x;
  GridValue before_y;
  // Each value read once, in order: a route plan has a million points.
  auto x_at = grid.x.begin();
  auto y_at = grid.y.begin();
  for (std::size_t i = 0; i < s.points; ++i, ++x_at, ++y_at) {
    const GridValue x = *x_at;
    const GridValue y = *y_at;
    count_kind(s, x.kind);
    count_kind(s, y.kind);
    const bool here = is_point(x, y);
    if (here && previous) s.length += std::hypot(x.value - before_x.value, y.value - before_y.value);
    if (here) extend_box(s, x.value, y.value);
    // The bool adds as 0 or 1, and only after extend_box has seen the old count.
    s.drawn += here;
    previous = here;
    before_x = x;
    before_y = y;
  }
  return s;
}

void print_line_image(std::ostream& out, const std::string& path, const Grid& grid) {
  const GridSummary s = summarize_grid(grid);
  out << escape_controls(path) << ": line image, " << s.points << " points (0 to " << s.points - 1 << "), " << s.drawn
      << " of them drawn\n";
  // Only the metre values are printed fixed to one decimal; the counts printed after defaultfloat
  // are integers.
  out << std::fixed << std::setprecision(1);
  out << "route length along the polyline: " << s.length << " m\n";
  out << "bounding box: x " << s.min_x << " to " << s.max_x << " m, y " << s.min_y << " to " << s.max_y << " m\n";
  out << std::defaultfloat;
  out << "values: " << s.empty << " empty, " << s.whole << " whole, " << s.real << " real\n";
}

nlohmann::ordered_json line_image_json(const std::string& path, const Grid& grid) {
  const GridSummary s = summarize_grid(grid);
  // With no drawn point the box stays at zero on all four edges; drawn_points of 0 tells this
  // apart from a real box at the origin.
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
