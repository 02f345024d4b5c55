#include "compiler/route_plan.h"

namespace sb {
namespace {

GridValue real(double v) { return {ValueKind::kReal, v}; }

/// Points m - 2 and m - 1, the step the next point continues.
struct Pen {
  double x0, y0, x1, y1;
};

Pen pen_before(const Grid& grid, std::int64_t m) {
  const auto i = static_cast<std::size_t>(m);
  return {grid.x[i - 2].value, grid.y[i - 2].value, grid.x[i - 1].value, grid.y[i - 1].value};
}

/// Point m from the step between points m - 2 and m - 1, turned by k
/// (k = 0 is a straight step). The order of operations is part of the format:
/// the written doubles must be bit-exact.
void step(Grid& grid, Pen& pen, std::int64_t m, double k, bool curved) {
  const auto i = static_cast<std::size_t>(m);
  const double dx = pen.x1 - pen.x0;
  const double dy = pen.y1 - pen.y0;
  double x = 0.0;
  double y = 0.0;
  if (curved) {
    x = pen.x1 + (dx + k * dy);
    y = pen.y1 + (dy - k * dx);
  } else {
    x = pen.x1 + dx;
    y = pen.y1 + dy;
  }
  grid.x.set(i, real(x));
  grid.y.set(i, real(y));
  pen = {pen.x1, pen.y1, x, y};
}

}  // namespace

double curve_class_curvature(char digit) {
  switch (digit) {
    case '1': return 0.0001;
    case '2': return 0.0002;
    case '3': return 0.0004;
    case '4': return 0.001;
    case '5': return 0.002;
    case '6': return 0.003;
    default: return 0.0;
  }
}

void start_route_plan(Grid& grid) {
  grid.x.set(0, {ValueKind::kWhole, 0.0});
  grid.x.set(1, {ValueKind::kWhole, 0.0});
  grid.y.set(0, {ValueKind::kWhole, 0.0});
  grid.y.set(1, {ValueKind::kWhole, 1.0});
}

bool draw_curve(Grid& grid, std::int64_t& metre, std::int64_t s, std::int64_t l, double k) {
  if (metre > s + l) return true;
  Pen pen = pen_before(grid, metre);
  while (metre <= s) {
    step(grid, pen, metre, 0.0, false);
    if (++metre > kMaxGridMetre) return false;
  }
  while (metre <= s + l) {
    step(grid, pen, metre, k, true);
    if (++metre > kMaxGridMetre) return false;
  }
  return true;
}

bool follow_curve(std::int64_t& metre, std::int64_t s, std::int64_t l) {
  for (const std::int64_t last : {s, s + l}) {
    if (metre > last) continue;
    // draw_curve steps to last + 1, unless the metre passes the limit first.
    if (last >= kMaxGridMetre) {
      metre = kMaxGridMetre + 1;
      return false;
    }
    metre = last + 1;
  }
  return true;
}

void finish_route_plan(Grid& grid, std::int64_t& metre, std::int64_t route_length) {
  if (metre > route_length - 2) return;
  Pen pen = pen_before(grid, metre);
  for (; metre <= route_length - 2; ++metre) step(grid, pen, metre, 0.0, false);
}

}  // namespace sb
