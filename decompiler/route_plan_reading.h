#pragma once
// The curve lines behind a route plan. Every point from 2 on is the point
// before it plus the previous step, straight or turned by one of twelve
// curvatures; recomputing the thirteen candidates with the compiler's own
// arithmetic finds the one that gives the stored point bit for bit.

#include <cstdint>
#include <optional>
#include <vector>

#include "decompiler/description.h"
#include "model/model.h"

namespace sb::decompiler {

/// How far the parse drew the route plan.
enum class PlanState {
  kNotStarted,  ///< no point at all: the parse ended in the general section
  kUnfinished,  ///< the parse ended in the body, before the route was finished
  kFinished,    ///< drawn to its end
};

struct RoutePlanReading {
  PlanState state = PlanState::kNotStarted;
  std::vector<CurveLine> curves;
  /// The curve whose drawing passed the last grid metre; it ends the parse.
  std::optional<CurveLine> overrun;
};

/// Reads the grid of a route of `route_length` metres (track upper index `upper`).
/// Refuses a grid that no sequence of curve lines draws.
RoutePlanReading read_route_plan(const Grid& grid, std::int64_t route_length, std::int64_t upper);

}  // namespace sb::decompiler
