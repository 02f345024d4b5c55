#pragma once
// The numbers behind the route picture: the elevation accumulated from the
// gradients, the speed-limit steps, a thinned route plan for drawing, and
// round tick steps. No drawing here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/model.h"

namespace sb {

struct PlotPoint {
  double x = 0.0;
  double y = 0.0;
};

/// Elevation in metres relative to the start, at every cell boundary (cells
/// + 1 points, x in metres). A cell climbs by its gradient in per mille over
/// its 50 m; a cell never given a gradient counts as level.
std::vector<PlotPoint> elevation_profile(const std::vector<TrackCell>& track);

/// The speed limit in km/h as steps: two points per run of equal cells.
std::vector<PlotPoint> speed_limit_steps(const std::vector<TrackCell>& track);

/// The speed that applies, in km/h as steps: the speed limit, or the speed
/// of a slowdown from its start cell to its end cell where that is lower.
std::vector<PlotPoint> limit_in_force(const std::vector<TrackCell>& track);

/// A stretch of cells with one gradient, in metres and per mille (nothing:
/// cells never given one).
struct GradientRun {
  double from = 0.0;
  double to = 0.0;
  std::optional<int> per_mille;
};
std::vector<GradientRun> gradient_runs(const std::vector<TrackCell>& track);

/// Stretches of cells with one non-zero mountain kind, in metres.
struct MountainBand {
  double from = 0.0;
  double to = 0.0;
  int kind = 0;
};
std::vector<MountainBand> mountain_bands(const std::vector<TrackCell>& track);

/// A drawn point of the route plan and the metre of the route it stands for.
struct RoutePoint {
  PlotPoint point;
  std::size_t metre = 0;
};

/// The drawn points of the route plan, keeping only points at least `spacing`
/// metres along the route from the last one kept, and always the last.
std::vector<RoutePoint> thin_route_points(const Grid& grid, double spacing);
/// The same points without their metres.
std::vector<PlotPoint> thin_route(const Grid& grid, double spacing);

/// The drawn point of the route nearest to `metre` (looking back first).
std::optional<PlotPoint> route_point(const Grid& grid, std::int64_t metre);

/// At most four points for each column `width` wide (the first, lowest,
/// highest and last, in order): enough to draw the outline of a series that
/// has far more points than the picture has pixels. x must not decrease.
std::vector<PlotPoint> reduce_to_columns(const std::vector<PlotPoint>& points, double width);

/// A tick step of 1, 2 or 5 times a power of ten giving about `target` ticks.
double nice_step(double span, int target);

}  // namespace sb
