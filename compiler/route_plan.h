#pragma once
// The route plan: one point per metre, stepped forward from the start and
// turned by each curve of the line description.

#include <cstdint>

#include "model/model.h"

namespace sb {

/// The grid metre never passes this point: a longer plan is an overrun.
inline constexpr std::int64_t kMaxGridMetre = 1000000;

/// Curvature per metre of a curve class digit '1' to '6'.
double curve_class_curvature(char digit);

/// Puts points 0 and 1, heading along +y with a step of length 1.
void start_route_plan(Grid& grid);

/// Draws straight up to point s, then curves with curvature k up to point s + l.
/// Returns false on an overrun (the grid metre passed 1000000).
bool draw_curve(Grid& grid, std::int64_t& metre, std::int64_t s, std::int64_t l, double k);

/// The same steps as draw_curve without drawing: the metre moves on exactly as
/// far, and the overrun is found at the same metre.
bool follow_curve(std::int64_t& metre, std::int64_t s, std::int64_t l);

/// Draws the rest of the route straight, up to point route_length - 2.
void finish_route_plan(Grid& grid, std::int64_t& metre, std::int64_t route_length);

}  // namespace sb
