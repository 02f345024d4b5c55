#include "compiler/route_plan.h"

namespace sb {
namespace {

GridValue real(double v) { return {ValueKind::kReal, v}; }

/// Point m from the step between points m - 2 and m - 1, turned by k
/// (k = 0 is a straight step). The order of operations is part of the format:
/// the written doubles must be bit-exact.
void step(Grid& grid, std::int64_t m, double k, bool curved) {
  const auto i = static_cast<std::size_t>(m);
  const double x1 = grid.x[i - 1].value;
  const double y1 = grid.y[i - 1].value;
  const double dx = x1 - grid.x[i - 2].value;
  const double dy = y1 - grid.y[i - 2].value;
  if (curved) {
    grid.x[i] = real(x1 + (dx + k * dy));
    grid.y[i] = real(y1 + (dy - k * dx));
  } else {
    grid.x[i] = real(x1 + dx);
    grid.y[i] = real(y1 + dy);
  }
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
  grid.x.at(0) = {ValueKind::kWhole, 0.0};
  grid.x.at(1) = {ValueKind::kWhole, 0.0};
  grid.y.at(0) = {ValueKind::kWhole, 0.0};
  grid.y.at(1) = {ValueKind::kWhole, 1.0};
}

bool draw_curve(Grid& grid, std::int64_t& metre, std::int64_t s, std::int64_t l, double k) {
  while (metre <= s) {
    step(grid, metre, 0.0, false);
    if (++metre > kMaxGridMetre) return false;
  }
  while (metre <= s + l) {
    step(grid, metre, k, true);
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
  for (; metre <= route_length - 2; ++metre) step(grid, metre, 0.0, false);
}

}  // namespace sb
