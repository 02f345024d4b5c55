#include "decompiler/route_plan_reading.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <string>

#include "compiler/route_plan.h"
#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

/// A step: 0 straight, +1 to +6 a class turning one way, -1 to -6 the other.
using StepKind = std::int8_t;

/// The class digits, tried in this order after the kind of the previous step.
constexpr std::array<StepKind, 13> kStepKinds = {0, 1, 2, 3, 4, 5, 6, -1, -2, -3, -4, -5, -6};

double curvature(StepKind kind) {
  const char digit = static_cast<char>('0' + (kind > 0 ? kind : -kind));
  double k = curve_class_curvature(digit);
  if (kind < 0) k = -k;  // negated as the compiler does, not computed negative
  return k;
}

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

/// True when a step of `kind` gives point m exactly. The expressions are the
/// compiler's, operation for operation.
bool step_gives(const Grid& grid, std::size_t m, StepKind kind) {
  const double x1 = grid.x[m - 1].value;
  const double y1 = grid.y[m - 1].value;
  const double dx = x1 - grid.x[m - 2].value;
  const double dy = y1 - grid.y[m - 2].value;
  if (kind == 0) return same_bits(grid.x[m].value, x1 + dx) && same_bits(grid.y[m].value, y1 + dy);
  const double k = curvature(kind);
  return same_bits(grid.x[m].value, x1 + (dx + k * dy)) && same_bits(grid.y[m].value, y1 + (dy - k * dx));
}

StepKind classify(const Grid& grid, std::size_t m, StepKind previous) {
  if (step_gives(grid, m, previous)) return previous;
  for (StepKind kind : kStepKinds) {
    if (kind != previous && step_gives(grid, m, kind)) return kind;
  }
  throw Refusal("line image point " + std::to_string(m) +
                " follows from the two before it by no straight or curve step");
}

bool is_whole(const GridValue& v, double expected) { return v.kind == ValueKind::kWhole && v.value == expected; }

/// Last computed point; checks the start points and the kinds of all others.
std::int64_t last_point(const Grid& grid) {
  const std::size_t n = grid.points();
  std::size_t m = 2;
  while (m < n && grid.x[m].kind == ValueKind::kReal) ++m;
  for (std::size_t i = m; i < n; ++i) {
    require(grid.x[i].kind == ValueKind::kEmpty,
            "line image point " + std::to_string(i) + " is set after the last point the route plan drew");
  }
  return static_cast<std::int64_t>(m) - 1;
}

bool all_empty(const Grid& grid) {
  for (std::size_t i = 0; i < grid.points(); ++i) {
    if (grid.x[i].kind != ValueKind::kEmpty) return false;
  }
  return true;
}

struct Run {
  std::int64_t first = 0;
  std::int64_t last = 0;
  StepKind kind = 0;
};

std::vector<Run> curved_runs(const std::vector<StepKind>& kinds) {
  std::vector<Run> runs;
  for (std::size_t m = 2; m < kinds.size(); ++m) {
    const StepKind k = kinds[m];
    if (k == 0) continue;
    if (!runs.empty() && runs.back().kind == k && runs.back().last + 1 == static_cast<std::int64_t>(m)) {
      ++runs.back().last;
    } else {
      runs.push_back({static_cast<std::int64_t>(m), static_cast<std::int64_t>(m), k});
    }
  }
  return runs;
}

/// The line drawing a run. A curve line starting behind the grid metre curves
/// on from there, so a run right after another may start its line earlier.
CurveLine line_of(const Run& run, const std::vector<StepKind>& kinds, std::int64_t last_start) {
  CurveLine line{run.first - 1, run.last - run.first + 1, static_cast<char>('0' + std::abs(run.kind)), run.kind < 0};
  if (line.start > last_start) {
    require(kinds[static_cast<std::size_t>(run.first - 1)] != 0,
            "the curve from line image point " + std::to_string(run.first) +
                " starts after the last position a curve line may have");
    line.start = last_start;
    line.length = run.last - last_start;
  }
  return line;
}

}  // namespace

RoutePlanReading read_route_plan(const Grid& grid, std::int64_t route_length, std::int64_t upper) {
  RoutePlanReading reading;
  if (all_empty(grid)) return reading;
  require(is_whole(grid.x[0], 0) && is_whole(grid.y[0], 0) && is_whole(grid.x[1], 0) && is_whole(grid.y[1], 1),
          "line image points 0 and 1 are not the start of a route plan (whole numbers (0, 0) and (0, 1))");
  const std::int64_t last = last_point(grid);
  std::vector<StepKind> kinds(static_cast<std::size_t>(last) + 1, 0);
  StepKind previous = 0;
  for (std::size_t m = 2; m < kinds.size(); ++m) previous = kinds[m] = classify(grid, m, previous);

  // The highest position a curve start may have: (start + 100) / 50 <= U.
  const std::int64_t last_start = cell_start(upper) - 100;
  for (const Run& run : curved_runs(kinds)) reading.curves.push_back(line_of(run, kinds, last_start));
  const std::int64_t curved_to =
      reading.curves.empty() ? 1 : reading.curves.back().start + reading.curves.back().length;
  const bool curved_last = kinds.back() != 0;

  // Any curve line that draws point 1000000 ends the parse there.
  if (last == kMaxGridMetre && (curved_last || last < route_length - 2)) {
    reading.state = PlanState::kUnfinished;
    if (curved_last) {
      reading.overrun = reading.curves.back();
      reading.curves.pop_back();
    } else {
      reading.overrun = CurveLine{last, 0, '1', false};
    }
    return reading;
  }
  if (last >= route_length - 2) {
    require(curved_last || last == route_length - 2,
            "line image point " + std::to_string(last) + " is drawn straight beyond point " +
                std::to_string(route_length - 2) + ", where the route plan ends");
    reading.state = PlanState::kFinished;
    return reading;
  }
  reading.state = PlanState::kUnfinished;
  if (last > curved_to) {
    // A curve line of length 0 draws straight up to its start and no further.
    require(last <= last_start, "the route plan is drawn straight up to point " + std::to_string(last) +
                                    ", beyond the last position a curve line may have");
    reading.curves.push_back(CurveLine{last, 0, '1', false});
  }
  return reading;
}

}  // namespace sb::decompiler
