/*
 * Turns track cells and the route-plan grid into plain point lists for drawing. Per-cell values
 * are grouped into runs by runs_of and mapped to metres through kCellLength, so a run of cells
 * first to last covers first times kCellLength up to (last + 1) times kCellLength. The route is
 * thinned by distance travelled and looked up by grid index. Point series can be reduced to a few
 * points per column of a given width, and nice_step picks axis tick spacings.
 */
#include "views/route_geometry.h"

#include <algorithm>
#include <cmath>

#include "views/line_image_view.h"
#include "views/track_view.h"

namespace sb {

std::vector<PlotPoint> elevation_profile(const std::vector<TrackCell>& track) {
  std::vector<PlotPoint> points;
  points.reserve(track.size() + 1);
  double height = 0.0;
  points.push_back({0.0, 0.0});
  for (std::size_t i = 0; i < track.size(); ++i) {
    // Gradients are per mille, so each cell rises gradient times kCellLength / 1000 metres, and a
    // gradient with no value counts as flat. For example, with 50 m cells, 10 per mille adds 0.5
    // m.
    height += gradient_per_mille(track[i].gradient).value_or(0) * kCellLength / 1000.0;
    points.push_back({static_cast<double>((i + 1) * kCellLength), height});
  }
  return points;
}

std::vector<PlotPoint> speed_limit_steps(const std::vector<TrackCell>& track) {
  std::vector<PlotPoint> points;
  for (const CellRun& run : runs_of(track, &TrackCell::speed_limit)) {
    const double speed = speed_kmh(run.raw);
    // Two points per run make a flat step. For example, cells 2 to 4 give points at 2 and 5 cell
    // lengths, both at the run's speed.
    points.push_back({static_cast<double>(run.first * kCellLength), speed});
    points.push_back({static_cast<double>((run.last + 1) * kCellLength), speed});
  }
  return points;
}

std::vector<PlotPoint> limit_in_force(const std::vector<TrackCell>& track) {
  std::vector<int> speed(track.size());
  for (std::size_t i = 0; i < track.size(); ++i) speed[i] = speed_kmh(track[i].speed_limit);
  for (const Slowdown& s : find_slowdowns(track)) {
    // A slowdown without an end covers only its start cell, and in each covered cell the lower of
    // the two limits wins.
    const std::size_t end = s.end.value_or(s.start + 1);
    for (std::size_t i = s.start; i < end && i < track.size(); ++i) speed[i] = std::min(speed[i], s.speed);
  }
  std::vector<PlotPoint> points;
  for (std::size_t i = 0; i < speed.size();) {
    std::size_t last = i;
    while (last + 1 < speed.size() && speed[last + 1] == speed[i]) ++last;
    points.push_back({static_cast<double>(i * kCellLength), static_cast<double>(speed[i])});
    points.push_back({static_cast<double>((last + 1) * kCellLength), static_cast<double>(speed[i])});
    i = last + 1;
  }
  return points;
}

std::vector<GradientRun> gradient_runs(const std::vector<TrackCell>& track) {
  std::vector<GradientRun> runs;
  for (const CellRun& run : runs_of(track, &TrackCell::gradient)) {
    runs.push_back({static_cast<double>(run.first * kCellLength), static_cast<double>((run.last + 1) * kCellLength),
                    gradient_per_mille(run.raw)});
  }
  return runs;
}

std::vector<MountainBand> mountain_bands(const std::vector<TrackCell>& track) {
  std::vector<MountainBand> bands;
  for (const CellRun& run : runs_of(track, &TrackCell::mountain_kind)) {
    // Kind 0 is skipped, so only cells with a non-zero mountain kind make a band.
    if (run.raw == 0) continue;
    bands.push_back(
        {static_cast<double>(run.first * kCellLength), static_cast<double>((run.last + 1) * kCellLength), run.raw});
  }
  return bands;
}

std::vector<RoutePoint> thin_route_points(const Grid& grid, double spacing) {
  std::vector<RoutePoint> kept;
  double travelled = 0.0;
  std::optional<RoutePoint> previous;
  auto x_at = grid.x.begin();
  auto y_at = grid.y.begin();
  for (std::size_t i = 0; i < grid.points(); ++i, ++x_at, ++y_at) {
    const GridValue x = *x_at;
    const GridValue y = *y_at;
    if (!is_point(x, y)) continue;
    const RoutePoint p{{x.value, y.value}, i};
    if (previous) travelled += std::hypot(p.point.x - previous->point.x, p.point.y - previous->point.y);
    // The first drawn point is always kept. After that, a point is kept once the distance since
    // the last kept point reaches spacing, and the count restarts. Undrawn points are skipped, so
    // the distance spans straight across them.
    if (!previous || travelled >= spacing) {
      kept.push_back(p);
      travelled = 0.0;
    }
    previous = p;
  }
  // The last drawn point is added unless it was just kept, so the thinned route ends where the
  // line does.
  if (previous && travelled > 0.0) kept.push_back(*previous);
  return kept;
}

std::vector<PlotPoint> thin_route(const Grid& grid, double spacing) {
  std::vector<PlotPoint> points;
  for (const RoutePoint& p : thin_route_points(grid, spacing)) points.push_back(p.point);
  return points;
}

// The metre is used directly as a grid index and clamped to the grid. The result is the nearest
// drawn point at or before that index, otherwise the first drawn point after it, otherwise
// nothing.
std::optional<PlotPoint> route_point(const Grid& grid, std::int64_t metre) {
  if (grid.points() == 0) return std::nullopt;
  const auto last = static_cast<std::int64_t>(grid.points()) - 1;
  const auto start = static_cast<std::size_t>(std::clamp<std::int64_t>(metre, 0, last));
  // i-- > 0 counts down from start to 0 inclusive without wrapping the unsigned index.
  for (std::size_t i = start + 1; i-- > 0;) {
    if (has_point(grid, i)) return PlotPoint{grid.x[i].value, grid.y[i].value};
  }
  for (std::size_t i = start + 1; i < grid.points(); ++i) {
    if (has_point(grid, i)) return PlotPoint{grid.x[i].value, grid.y[i].value};
  }
  return std::nullopt;
}

namespace {

/// Appends the first, lowest, highest and last points of one column, in order.
void emit_column(std::vector<PlotPoint>& out, const std::vector<PlotPoint>& points, std::size_t begin,
                 std::size_t end) {
  std::size_t low = begin;
  std::size_t high = begin;
  for (std::size_t i = begin; i < end; ++i) {
    if (points[i].y < points[low].y) low = i;
    if (points[i].y > points[high].y) high = i;
  }
  // Sorting and removing duplicates keep the picks in order and emit a point once even when it is
  // both first and lowest, so a column yields one to four points.
  std::vector<std::size_t> picks = {begin, low, high, end - 1};
  std::sort(picks.begin(), picks.end());
  picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
  for (std::size_t i : picks) out.push_back(points[i]);
}

}  // namespace

std::vector<PlotPoint> reduce_to_columns(const std::vector<PlotPoint>& points, double width) {
  // A width of zero or less means no reduction, and the points are returned as they are.
  if (width <= 0.0) return points;
  std::vector<PlotPoint> out;
  std::size_t begin = 0;
  while (begin < points.size()) {
    const double column = std::floor(points[begin].x / width);
    std::size_t end = begin + 1;
    while (end < points.size() && std::floor(points[end].x / width) == column) ++end;
    emit_column(out, points, begin, end);
    begin = end;
  }
  return out;
}

// Rounds span / target up to 1, 2 or 5 times a power of ten, and a larger value becomes 10 times
// that power. For example, span 730 and target 5 give 146, power 100, step 200. A span that is
// zero, negative or NaN, or a target under 1, gives 1.
double nice_step(double span, int target) {
  if (!(span > 0.0) || target < 1) return 1.0;
  const double raw = span / target;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0}) {
    if (raw <= factor * power) return factor * power;
  }
  return 10.0 * power;
}

}  // namespace sb
