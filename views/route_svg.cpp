/*
 * Renders the whole route picture as one SVG string: titles, the route map, the elevation and
 * speed panels, marker lanes, curves and stations on a shared distance axis, then the legend.
 * render_route_svg takes the stretch shown and the page width from the view. fitted_layout
 * computes the vertical place of every panel, stretching or shrinking them to a requested height.
 * The draw functions read that Layout together with a DistanceScale. Series in metres pass through
 * within, reduce_to_columns and the two scales to reach page coordinates. Drawing order sets
 * stacking, since later elements cover earlier ones.
 */
#include "views/route_svg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>

#include "analysis/scenario_elements.h"
#include "text/windows1252.h"
#include "views/line_image_view.h"
#include "views/profile_view.h"
#include "views/route_geometry.h"
#include "views/route_legend.h"
#include "views/route_map_svg.h"
#include "views/route_markers.h"
#include "views/svg_writer.h"
#include "views/track_view.h"

namespace sb {
namespace {

constexpr double kWidth = 1200.0;  ///< unless the picture is given a size
constexpr double kLeft = 112.0;
constexpr double kRight = 36.0;
// 1200 − 112 − 36 = 1052 pixels at the default width; draw_distance_axis scales its tick count
// against this value.
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kLeastMapHeight = 60.0;
constexpr double kLeastPanelHeight = 40.0;
constexpr double kMapTop = 64.0;
constexpr double kMapMaxHeight = 560.0;
constexpr double kPanelGap = 28.0;
constexpr double kElevationHeight = 150.0;
constexpr double kSpeedHeight = 110.0;
constexpr double kLaneHeight = 20.0;
constexpr int kLanes = 6;            ///< mountain spans, one per marker lane, then the curves
constexpr int kCurveLane = kLanes - 1;
constexpr double kNameSlope = 40.0;  ///< degrees of the station names under the axis
constexpr double kNameCharWidth = 6.5;
constexpr double kNameGap = 17.0;             ///< least room between two slanted names
constexpr std::size_t kLongestNameRoom = 48;  ///< characters
constexpr const char* kGridColour = "#e4e4e4";
constexpr double kGradientCharWidth = 5.5;  ///< of the per-mille labels

/// Distance along the line (metres) to page x: the stretch from `from`,
/// `metres` long, across `plot_width` pixels.
struct DistanceScale {
  double from = 0.0;
  double metres = 1.0;
  double plot_width = kPlotWidth;
  // A linear map; with from 0, metres 10000 and plot_width 1052, metre 5000 lands at 112 + 526 =
  // 638.
  double x(double m) const { return kLeft + (m - from) / metres * plot_width; }
  double to() const { return from + metres; }
  // Both ends of the stretch count as shown.
  bool shows(double m) const { return m >= from && m <= to(); }
};

/// The sizes of the panels, which a picture of a given height stretches.
struct PanelSizes {
  double width = kWidth;
  double map_max_height = kMapMaxHeight;
  double elevation_height = kElevationHeight;
  double speed_height = kSpeedHeight;
  double plot_width() const { return width - kLeft - kRight; }
};

/// A range of values drawn in a band of the page.
struct ValueScale {
  double top = 0.0, height = 1.0, low = 0.0, high = 1.0;
  double step = 1.0;  ///< between grid lines
  // Values grow upwards on the page. high must differ from low, and elevation_scale and
  // speed_scale both keep high above low.
  double y(double v) const { return top + height - (v - low) / (high - low) * height; }
  double bottom() const { return top + height; }
};

struct Layout {
  double width = kWidth;
  double plot_width = kPlotWidth;
  MapFrame map;
  ValueScale elevation;
  ValueScale speed;
  double lanes_top = 0.0;
  double axis_y = 0.0;
  double legend_top = 0.0;
  double height = 0.0;
};

std::string path_through(const std::vector<PlotPoint>& page) {
  std::string d;
  for (std::size_t i = 0; i < page.size(); ++i) {
    // The first pair gets M and the second L; later pairs follow with a space only, since SVG
    // repeats the last command for extra coordinate pairs. An empty list yields an empty string.
    d += i == 0 ? "M" : (i == 1 ? "L" : " ");
    d += svg_number(page[i].x) + "," + svg_number(page[i].y);
  }
  return d;
}

/// The points of a series (in order of x) within the stretch shown; the last
/// one before it is moved to its start and the last one in it is repeated at
/// its end, so that steps keep their value.
std::vector<PlotPoint> within(const std::vector<PlotPoint>& series, const DistanceScale& d) {
  // When the stretch starts at 0 and reaches past the last point, the series is returned
  // unchanged.
  if (d.from <= 0.0 && (series.empty() || series.back().x <= d.to())) return series;
  std::vector<PlotPoint> kept;
  for (std::size_t i = 0; i < series.size(); ++i) {
    const PlotPoint& p = series[i];
    if (p.x > d.to()) {
      // The value in force at the end of the stretch, as a step holds it.
      if (i > 0) kept.push_back({d.to(), series[i - 1].y});
      break;
    }
    if (p.x >= d.from) {
      kept.push_back(p);
    } else if (i + 1 < series.size() && series[i + 1].x > d.from) {
      kept.push_back({d.from, p.y});
    }
  }
  return kept;
}

/// Series points in metres and values, thinned to the page's columns, on the page.
std::vector<PlotPoint> to_page(const std::vector<PlotPoint>& series, const DistanceScale& d, const ValueScale& v) {
  std::vector<PlotPoint> page;
  // The column width is metres per pixel, so each pixel column keeps at most four points.
  for (const PlotPoint& p : reduce_to_columns(within(series, d), d.metres / d.plot_width))
    page.push_back({d.x(p.x), v.y(p.y)});
  return page;
}

ValueScale elevation_scale(const std::vector<PlotPoint>& elevation, double top, double height) {
  double low = elevation.empty() ? 0.0 : elevation.front().y;
  double high = low;
  for (const PlotPoint& p : elevation) {
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  // The range is at least 10 m so a level line still gets an axis; low and high are rounded
  // outwards to multiples of the step, and high stays at least one step above low. With low −3,
  // high 27 and a step of 10, the axis runs from −10 to 30.
  const double step = nice_step(std::max(high - low, 10.0), 4);
  low = std::floor(low / step) * step;
  high = std::max(std::ceil(high / step) * step, low + step);
  return {top, height, low, high, step};
}

ValueScale speed_scale(const std::vector<TrackCell>& track, double top, double height) {
  int fastest = 0;
  for (const TrackCell& c : track) fastest = std::max(fastest, speed_kmh(c.speed_limit));
  const double step = nice_step(std::max(fastest, 50), 4);
  // The axis runs from 0 to the multiple of step strictly above the fastest limit, so a fastest of
  // exactly 100 with step 20 reaches 120. It reads the whole track, not only the stretch shown.
  return {top, height, 0.0, std::floor(fastest / step) * step + step, step};
}

/// Room the slanted names take below the axis; a freak long name may run
/// into the legend rather than stretch the page.
double longest_name(const std::vector<StationInfo>& stations) {
  std::size_t longest = 0;
  // Each name counts for at most 48 characters.
  for (const StationInfo& s : stations) longest = std::max(longest, std::min(s.name.size(), kLongestNameRoom));
  return static_cast<double>(longest) * kNameCharWidth;
}

bool on_axis(const DistanceScale& d, const StationInfo& s) { return s.position >= 0 && d.shows(s.position); }

Layout compute_layout(const ScenarioFiles& files, const std::vector<StationInfo>& stations, const DistanceScale& d,
                      const PanelSizes& sizes) {
  Layout l;
  l.width = sizes.width;
  l.plot_width = sizes.plot_width();
  l.map = fit_map(summarize_grid(files.grid), kLeft, kMapTop, l.plot_width, sizes.map_max_height);
  // The extra 10 pixels leave room for the panel title, drawn 8 above the panel's top.
  const double elevation_top = l.map.top + l.map.height + kPanelGap + 10.0;
  // The elevation axis spans what the stretch shown climbs and falls.
  l.elevation = elevation_scale(within(elevation_profile(files.track), d), elevation_top, sizes.elevation_height);
  l.speed = speed_scale(files.track, l.elevation.bottom() + kPanelGap, sizes.speed_height);
  l.lanes_top = l.speed.bottom() + 14.0;
  l.axis_y = l.lanes_top + kLanes * kLaneHeight + 6.0;
  // The slanted names fall by their length times sin 40°; 20 characters give 130 × 0.643 ≈ 84,
  // plus 34.
  const double names = 34.0 + longest_name(stations) * std::sin(kNameSlope * std::numbers::pi / 180.0);
  l.legend_top = l.axis_y + names + 16.0;
  // The legend gets plot_width here, the same width draw_legend receives, so the room reserved
  // matches the rows drawn.
  l.height = l.legend_top + legend_height(l.plot_width);
  return l;
}

/// The layout of a picture `height` high: the map gives or takes room
/// first, then the two value panels share what is left.
Layout fitted_layout(const ScenarioFiles& files, const std::vector<StationInfo>& stations, const DistanceScale& d,
                     PanelSizes sizes, std::optional<double> height) {
  Layout l = compute_layout(files, stations, d, sizes);
  if (!height || *height == l.height) return l;
  double extra = *height - l.height;
  // Shrinking first takes room from the map, down to kLeastMapHeight. Asking 1000 of a 1200 high
  // layout with a 400 high map takes all 200 from the map.
  if (extra < 0.0) {
    const double map_room = std::max(l.map.height - kLeastMapHeight, 0.0);
    sizes.map_max_height = l.map.height - std::min(map_room, -extra);
    extra += std::min(map_room, -extra);
  }
  // Whatever difference remains is split between the two panels in proportion to their heights.
  // For panels 150 + 110 = 260 and 100 too much, 160 is shared: about 92.3 and 67.7. Each panel
  // keeps at least 40.
  const double panels = sizes.elevation_height + sizes.speed_height;
  const double stretched = std::max(panels + extra, 2.0 * kLeastPanelHeight);
  sizes.elevation_height = std::max(sizes.elevation_height * stretched / panels, kLeastPanelHeight);
  sizes.speed_height = std::max(sizes.speed_height * stretched / panels, kLeastPanelHeight);
  // The layout is computed again because every position below the map depends on the new sizes.
  l = compute_layout(files, stations, d, sizes);
  // Whatever cannot shrink further makes the picture taller than asked, never cut.
  l.height = std::max(l.height, *height);
  return l;
}

std::string scenario_title(const ScenarioHeader& header) {
  // Header texts are Windows-1252 and are converted, since the SVG is written as UTF-8.
  return windows1252_to_utf8(header[kLineEntry].text) + ", train " + windows1252_to_utf8(header[kRepetitionEntry].text);
}

std::string scenario_subtitle(const ScenarioFiles& files, std::size_t stations, double metres) {
  const auto count = [&](std::uint8_t type) {
    return std::count_if(files.track.begin(), files.track.end(), [&](const TrackCell& c) { return c.type == type; });
  };
  const auto plural = [](std::ptrdiff_t n, const std::string& noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
  };
  // The line length comes from number2 of the train entry, in metres, while the route length is
  // the whole distance. The counts cover the whole track, not the stretch shown.
  return "line " + svg_number(files.header[kTrainEntry].number2 / 1000.0) + " km, route " +
         svg_number(metres / 1000.0) + " km, " + plural(static_cast<std::ptrdiff_t>(stations), "station") + ", " +
         plural(count(kSignal), "signal") + ", " + plural(count(kSlowdownStart), "slowdown");
}

void draw_titles(SvgWriter& svg, const ScenarioFiles& files, std::size_t stations, double metres) {
  // A white rectangle drawn first lies under everything else.
  svg.element("rect", {{"id", "background"}, {"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
  svg.text({{"id", "title"}, {"x", svg_number(kLeft)}, {"y", "30"}, {"font-size", "18"}, {"font-weight", "bold"}},
           scenario_title(files.header));
  svg.text({{"x", svg_number(kLeft)}, {"y", "50"}, {"fill", "#555"}}, scenario_subtitle(files, stations, metres));
}

/// Horizontal grid lines with their values at the left.
void draw_value_axis(SvgWriter& svg, const ValueScale& v, double plot_width, const std::string& title) {
  // Rounding keeps a quotient such as 3.9999 from dropping the top line; lines + 1 grid lines run
  // from low to high.
  const int lines = static_cast<int>(std::lround((v.high - v.low) / v.step));
  for (int i = 0; i <= lines; ++i) {
    const double value = v.low + i * v.step;
    const double y = v.y(value);
    svg.element("line", {{"x1", svg_number(kLeft)},
                         {"y1", svg_number(y)},
                         {"x2", svg_number(kLeft + plot_width)},
                         {"y2", svg_number(y)},
                         {"stroke", kGridColour}});
    svg.text({{"x", svg_number(kLeft - 6)}, {"y", svg_number(y + 4)}, {"text-anchor", "end"}, {"fill", "#555"}},
             svg_number(value));
  }
  svg.text({{"x", svg_number(kLeft)}, {"y", svg_number(v.top - 8)}, {"fill", "#333"}, {"font-weight", "bold"}}, title);
}

void draw_frame(SvgWriter& svg, const char* id, double top, double height, double plot_width) {
  svg.element("rect", {{"id", id},
                       {"x", svg_number(kLeft)},
                       {"y", svg_number(top)},
                       {"width", svg_number(plot_width)},
                       {"height", svg_number(height)},
                       {"fill", "none"},
                       {"stroke", "#999"}});
}

/// A rectangle from page x `from` to `to`, `height` high from `top`.
std::string band_path(double from, double to, double top, double height) {
  // H takes absolute x and v a relative height, so the rectangle closes back at from.
  return "M" + svg_number(from) + "," + svg_number(top) + "H" + svg_number(to) + "v" + svg_number(height) + "H" +
         svg_number(from) + "z";
}

/// The bands of the chosen kinds on the page, at least half a pixel wide and
/// inside the panel; neighbours less than a pixel apart are joined, so that a
/// long line does not draw thousands of slivers.
std::vector<std::pair<double, double>> page_spans(const std::vector<MountainBand>& bands, const DistanceScale& d,
                                                  int kind) {
  std::vector<std::pair<double, double>> spans;
  for (const MountainBand& b : bands) {
    // kind 0 takes the bands of every kind.
    if (kind != 0 && b.kind != kind) continue;
    // At least half a pixel wide, and never past the right edge of the panel.
    if (b.to < d.from || b.from > d.to()) continue;
    const double right = kLeft + d.plot_width;
    // from is clamped between the panel's left edge and half a pixel before its right edge, and to
    // is kept at least half a pixel past from. A band from 300.2 to 300.3 becomes 300.2 to 300.7.
    const double from = std::min(std::max(d.x(b.from), kLeft), right - 0.5);
    const double to = std::min(std::max(d.x(b.to), from + 0.5), right);
    // Only the last span is compared, so neighbours join when the bands come in order of distance
    // and the gap between them is at most a pixel.
    if (!spans.empty() && from <= spans.back().second + 1.0) {
      spans.back().second = std::max(spans.back().second, to);
    } else {
      spans.emplace_back(from, to);
    }
  }
  return spans;
}

void draw_mountain_shading(SvgWriter& svg, const DistanceScale& d, const ValueScale& v,
                           const std::vector<MountainBand>& bands) {
  std::string path;
  // All kinds go into one faint path, drawn first in the panel so the elevation lies over it.
  for (const auto& [from, to] : page_spans(bands, d, 0)) path += band_path(from, to, v.top, v.height);
  if (path.empty()) return;
  svg.element("path", {{"id", "mountain-shading"}, {"d", path}, {"fill", "#000"}, {"fill-opacity", "0.07"}});
}

void draw_gradient_values(SvgWriter& svg, const DistanceScale& d, const Layout& l,
                          const std::vector<TrackCell>& track);

void draw_elevation(SvgWriter& svg, const DistanceScale& d, const Layout& l, const ScenarioFiles& files) {
  const ValueScale& v = l.elevation;
  draw_value_axis(svg, v, l.plot_width,
                  "elevation (m, from the start; shaded: mountain spans); gradients in per mille along the top");
  draw_mountain_shading(svg, d, v, mountain_bands(files.track));
  std::vector<PlotPoint> line = to_page(elevation_profile(files.track), d, v);
  std::vector<PlotPoint> area = line;
  // Points at the panel bottom below the line's first and last x close the filled area under the
  // line.
  area.insert(area.begin(), {line.front().x, v.bottom()});
  area.push_back({line.back().x, v.bottom()});
  svg.element("path", {{"id", "elevation-area"}, {"d", path_through(area) + "z"}, {"fill", "#e8dcc0"}});
  svg.element("path", {{"id", "elevation"},
                       {"d", path_through(line)},
                       {"fill", "none"},
                       {"stroke", "#7a5c2e"},
                       {"stroke-width", "1.5"}});
  draw_gradient_values(svg, d, l, files.track);
  draw_frame(svg, "elevation-frame", v.top, v.height, l.plot_width);
}

void draw_slowdown_speeds(SvgWriter& svg, const DistanceScale& d, const ValueScale& v,
                          const std::vector<TrackCell>& track) {
  svg.open("g", {{"id", "slowdown-speeds"}, {"fill", "#d95f02"}});
  for (const Slowdown& s : find_slowdowns(track)) {
    // Slowdown cells become metres at the cell start; a slowdown with no end is drawn at its start
    // cell, at least 2 pixels wide.
    const auto first = static_cast<double>(s.start * kCellLength);
    const auto last = static_cast<double>(s.end.value_or(s.start) * kCellLength);
    if (last < d.from || first > d.to()) continue;
    const double from = d.x(std::max(first, d.from));
    const double to = d.x(std::min(last, d.to()));
    const double y = v.y(s.speed);
    svg.element("path", {{"d", "M" + svg_number(from) + "," + svg_number(y) + "H" + svg_number(std::max(to, from + 2))},
                         {"stroke", "#d95f02"},
                         {"stroke-width", "3"}});
    svg.text({{"x", svg_number(from)}, {"y", svg_number(y - 5)}}, std::to_string(s.speed));
  }
  svg.close("g");
}

void draw_speed(SvgWriter& svg, const DistanceScale& d, const Layout& l, const std::vector<TrackCell>& track) {
  const ValueScale& v = l.speed;
  draw_value_axis(svg, v, l.plot_width, "speed limit (km/h) with the slowdowns folded in; slowdowns in orange");
  // limit_in_force gives the step series; within clips it to the stretch and keeps the step levels
  // at its edges.
  svg.element("path", {{"id", "speed-limit"},
                       {"d", path_through(to_page(limit_in_force(track), d, v))},
                       {"fill", "none"},
                       {"stroke", "#2166ac"},
                       {"stroke-width", "1.5"}});
  draw_slowdown_speeds(svg, d, v, track);
  draw_frame(svg, "speed-frame", v.top, v.height, l.plot_width);
}

// Lane 0 holds the mountain bands, lanes 1 to 4 the markers (by their Lane value plus one), and
// lane 5 the curves.
double lane_centre(const Layout& l, int lane) { return l.lanes_top + (lane + 0.5) * kLaneHeight; }

void draw_lane_titles(SvgWriter& svg, const Layout& l) {
  // The titles follow the lane order used by lane_centre.
  const char* titles[kLanes] = {"mountain spans", "signals", "slowdowns", "abbattimento", "boards", "curves"};
  for (int lane = 0; lane < kLanes; ++lane) {
    const double y = lane_centre(l, lane);
    svg.text({{"x", svg_number(kLeft - 6)}, {"y", svg_number(y + 4)}, {"text-anchor", "end"}, {"fill", "#333"}},
             titles[lane]);
    svg.element("line", {{"x1", svg_number(kLeft)},
                         {"y1", svg_number(y)},
                         {"x2", svg_number(kLeft + l.plot_width)},
                         {"y2", svg_number(y)},
                         {"stroke", kGridColour}});
  }
}

void draw_mountain_lane(SvgWriter& svg, const DistanceScale& d, const Layout& l, const std::vector<TrackCell>& track) {
  const std::vector<MountainBand> bands = mountain_bands(track);
  std::set<int> kinds;
  // A std::set gives each kind once, in increasing order, and each kind gets a path with its own
  // id and colour.
  for (const MountainBand& b : bands) kinds.insert(b.kind);
  const double top = lane_centre(l, 0) - 5.0;
  for (int kind : kinds) {
    std::string path;
    for (const auto& [from, to] : page_spans(bands, d, kind)) path += band_path(from, to, top, 10.0);
    svg.element("path",
                {{"id", "mountain-kind-" + std::to_string(kind)}, {"d", path}, {"fill", mountain_colour(kind)}});
  }
}

/// The marker of the object in cell `i`; signals by their kind, as their
/// description lines give them.
std::optional<Marker> marker_of(const std::vector<TrackCell>& track, std::size_t i,
                                const std::map<std::int64_t, ScenarioElement>& signals) {
  // Cells other than signals use marker_for_cell. A signal is looked up by its cell index, and one
  // with no description line gets nullopt, hence kSignalOther.
  if (track[i].type != kSignal) return marker_for_cell(track[i].type);
  const auto s = signals.find(static_cast<std::int64_t>(i));
  return signal_marker(s == signals.end() ? std::nullopt : number_value(s->second, "sx"));
}

bool has_dx_group(const std::map<std::int64_t, ScenarioElement>& signals, std::size_t i) {
  const auto s = signals.find(static_cast<std::int64_t>(i));
  // A missing dx value counts as 0, meaning no dx group.
  return s != signals.end() && number_value(s->second, "dx").value_or(0) != 0;
}

/// One path per kind of marker; markers closer than a pixel are drawn once.
void draw_markers(SvgWriter& svg, const DistanceScale& d, const Layout& l, const std::vector<TrackCell>& track) {
  std::map<std::int64_t, ScenarioElement> signals;
  for (ScenarioElement& e : read_track_objects(track)) {
    // Signals are keyed by cell. emplace keeps the first of two signals on one cell, and elements
    // are moved out of the temporary list.
    if (e.kind == "signal" && e.cell) signals.emplace(*e.cell, std::move(e));
  }
  std::map<Marker, std::string> paths;
  std::map<Marker, std::set<long>> columns;
  const auto add = [&](Marker m, double x) {
    // Each kind draws at most one marker per rounded page x; a second marker that rounds to the
    // same pixel is dropped.
    if (!columns[m].insert(std::lround(x)).second) return;
    // The +1 skips lane 0, which holds the mountain bands.
    paths[m] += marker_path(m, x, lane_centre(l, 1 + static_cast<int>(marker_style(m).lane)));
  };
  for (std::size_t i = 0; i < track.size(); ++i) {
    const std::optional<Marker> m = marker_of(track, i, signals);
    const auto metre = static_cast<double>(i * kCellLength);
    if (!m || !d.shows(metre)) continue;
    add(*m, d.x(metre));
    if (track[i].type == kSignal && has_dx_group(signals, i)) add(Marker::kSignalDxGroup, d.x(metre));
  }
  // std::map iterates in enum order, so kinds later in the enum are drawn over earlier ones.
  for (const auto& [marker, path] : paths) {
    svg.element("path", {{"id", marker_style(marker).id}, {"d", path}, {"fill", marker_style(marker).fill}});
  }
}

/// The gradient of each stretch in per mille, along the top of the
/// elevation panel, where the stretch is wide enough on the page to hold it.
void draw_gradient_values(SvgWriter& svg, const DistanceScale& d, const Layout& l,
                          const std::vector<TrackCell>& track) {
  svg.open("g", {{"id", "gradient-values"}, {"fill", "#7a5c2e"}, {"font-size", "9.5"}, {"text-anchor", "middle"}});
  // The right end of the last run labelled; labels go left to right and never start before it.
  double free_from = std::numeric_limits<double>::lowest();
  for (const GradientRun& run : gradient_runs(track)) {
    // Runs with no gradient, and runs that only touch an edge of the stretch, get no label.
    if (!run.per_mille || run.to <= d.from || run.from >= d.to()) continue;
    const double from = d.x(std::max(run.from, d.from));
    const double to = d.x(std::min(run.to, d.to()));
    // Plain ASCII like every text the picture writes itself: the panel's title names the unit.
    const std::string text = (*run.per_mille > 0 ? "+" : "") + std::to_string(*run.per_mille);
    // For example "+12" needs 5.5 × 3 + 6 = 22.5 pixels of run width on the page.
    const double room = kGradientCharWidth * static_cast<double>(text.size()) + 6.0;
    if (to - from < room || from < free_from) continue;
    free_from = to;
    svg.text({{"class", "gradient-value"},
              {"x", svg_number((from + to) / 2.0)},
              {"y", svg_number(l.elevation.top + 11.0)}},
             text);
  }
  svg.close("g");
}

/// The curves of the route plan along the distance axis: those to the left
/// above the lane's line, those to the right below it.
void draw_curves(SvgWriter& svg, const DistanceScale& d, const Layout& l, const ScenarioFiles& files) {
  // Curves are read up to the last cell index; when read_curves returns nothing, no curve paths
  // are written at all.
  const auto curves = read_curves(files.grid, static_cast<std::int64_t>(files.track.size()) - 1);
  if (!curves) return;
  std::string left;
  std::string right;
  const double y = lane_centre(l, kCurveLane);
  for (const ScenarioElement& c : *curves) {
    // Only curve elements with both a start and an end are drawn.
    if (c.kind != "curve" || !c.position || !c.end) continue;
    const auto from = static_cast<double>(*c.position);
    const auto to = static_cast<double>(*c.end);
    if (to <= d.from || from >= d.to()) continue;
    const double x1 = d.x(std::max(from, d.from));
    const double x2 = std::max(d.x(std::min(to, d.to())), x1 + 0.5);
    const auto* keyword = std::get_if<std::string>(&c.values.front().second);
    // A first value that is a string whose character at index 5 is 's' marks a curve to the left;
    // every other case, including a short or non-string value, draws to the right.
    const bool to_left = keyword && keyword->size() > 5 && (*keyword)[5] == 's';
    (to_left ? left : right) += band_path(x1, x2, to_left ? y - 5.0 : y, 5.0);
  }
  svg.element("path", {{"id", "curves-left"}, {"d", left}, {"fill", "#762a83"}});
  svg.element("path", {{"id", "curves-right"}, {"d", right}, {"fill", "#e08214"}});
}

/// The areas of the stations, lightly shaded from the elevation to the axis.
void draw_station_areas(SvgWriter& svg, const DistanceScale& d, const Layout& l,
                        const std::vector<StationInfo>& stations) {
  std::string path;
  for (const StationInfo& s : stations) {
    // Areas are clipped to the stretch and shaded from the top of the elevation panel down to the
    // axis, at least half a pixel wide.
    const auto from = std::max<double>(s.area_start, d.from);
    const auto to = std::min<double>(s.area_end, d.to());
    if (to <= from) continue;
    path += band_path(d.x(from), std::max(d.x(to), d.x(from) + 0.5), l.elevation.top, l.axis_y - l.elevation.top);
  }
  svg.element("path", {{"id", "station-areas"}, {"d", path}, {"fill", "#b2182b"}, {"fill-opacity", "0.07"}});
}

void draw_station_lines(SvgWriter& svg, const DistanceScale& d, const Layout& l,
                        const std::vector<StationInfo>& stations) {
  std::string path;
  for (const StationInfo& s : stations) {
    if (!on_axis(d, s)) continue;
    // One dashed line per station on the axis, from the top of the elevation panel down to the
    // axis.
    path += "M" + svg_number(d.x(s.position)) + "," + svg_number(l.elevation.top) + "V" + svg_number(l.axis_y);
  }
  svg.element("path", {{"id", "station-lines"},
                       {"d", path},
                       {"stroke", "#b2182b"},
                       {"stroke-opacity", "0.45"},
                       {"stroke-dasharray", "3,3"},
                       {"fill", "none"}});
}

void draw_distance_axis(SvgWriter& svg, const DistanceScale& d, const Layout& l) {
  const double km = d.metres / 1000.0;
  // The tick target scales with the plot width: 12 at 1052 pixels, about 5 at 452, and never fewer
  // than 2.
  const double step = nice_step(km, std::max(2, static_cast<int>(12.0 * l.plot_width / kPlotWidth)));
  std::string grid;
  std::string ticks;
  svg.open("g", {{"id", "distance-axis"}, {"fill", "#555"}, {"text-anchor", "middle"}});
  // The 1e-9 tolerances keep a tick that lies exactly on an edge of the stretch from being lost to
  // rounding.
  const double first = std::ceil(d.from / 1000.0 / step - 1e-9) * step;
  for (double k = first; k <= d.to() / 1000.0 + 1e-9; k += step) {
    const double x = d.x(k * 1000.0);
    grid += "M" + svg_number(x) + "," + svg_number(l.elevation.top) + "V" + svg_number(l.axis_y);
    ticks += "M" + svg_number(x) + "," + svg_number(l.axis_y) + "v5";
    svg.text({{"x", svg_number(x)}, {"y", svg_number(l.axis_y + 17)}}, svg_number(k));
  }
  svg.element("path", {{"d", grid}, {"stroke", kGridColour}, {"fill", "none"}});
  svg.element("path",
              {{"d", "M" + svg_number(kLeft) + "," + svg_number(l.axis_y) + "h" + svg_number(l.plot_width) + ticks},
               {"stroke", "#333"},
               {"fill", "none"}});
  svg.text({{"x", svg_number(kLeft - 6)}, {"y", svg_number(l.axis_y + 17)}, {"text-anchor", "end"}}, "km");
  svg.close("g");
}

void draw_station_names(SvgWriter& svg, const DistanceScale& d, const Layout& l,
                        const std::vector<StationInfo>& stations) {
  svg.open("g", {{"id", "station-names"}, {"fill", "#b2182b"}, {"font-size", "10.5"}});
  const double y = l.axis_y + 30.0;
  double free_from = std::numeric_limits<double>::lowest();  // closer names would overwrite each other
  for (const StationInfo& s : stations) {
    // A name is skipped when it would start less than kNameGap pixels after the last name drawn.
    if (!on_axis(d, s) || d.x(s.position) < free_from) continue;
    free_from = d.x(s.position) + kNameGap;
    const std::string x = svg_number(d.x(s.position));
    svg.text({{"class", "station-name"},
              {"x", x},
              {"y", svg_number(y)},
              {"transform", "rotate(" + svg_number(kNameSlope) + " " + x + " " + svg_number(y) + ")"}},
             windows1252_to_utf8(s.name));
  }
  svg.close("g");
}

void draw_profiles(SvgWriter& svg, const DistanceScale& d, const Layout& l, const ScenarioFiles& files,
                   const std::vector<StationInfo>& stations) {
  svg.open("g", {{"id", "profiles"}});
  // Drawn first so its grid lines lie under the panels.
  draw_distance_axis(svg, d, l);
  draw_elevation(svg, d, l, files);
  draw_speed(svg, d, l, files.track);
  draw_lane_titles(svg, l);
  draw_mountain_lane(svg, d, l, files.track);
  draw_markers(svg, d, l, files.track);
  draw_curves(svg, d, l, files);
  draw_station_areas(svg, d, l, stations);
  draw_station_lines(svg, d, l, stations);
  draw_station_names(svg, d, l, stations);
  svg.close("g");
}

}  // namespace

std::string render_route_svg(const ScenarioFiles& files, const PlotView& view) {
  const std::vector<StationInfo> stations = list_stations(files.header);
  const double track_metres = static_cast<double>(files.track.size() * kCellLength);
  // The length covers both the track and the grid, and is at least 1, so the distance scale never
  // divides by zero.
  const double whole = std::max({track_metres, static_cast<double>(files.grid.points()) - 1.0, 1.0});
  PanelSizes sizes;
  if (view.width) sizes.width = *view.width;
  DistanceScale distance{0.0, whole, sizes.plot_width()};
  if (view.from_m || view.to_m) {
    // from stays within [0, whole − 1] and to within [from + 1, whole], so at least one metre is
    // shown. With whole 10000 and from_m 12000, from becomes 9999 and the default to 10000.
    const double from = std::clamp(static_cast<double>(view.from_m.value_or(0)), 0.0, whole - 1.0);
    const double to = std::clamp(static_cast<double>(view.to_m.value_or(static_cast<std::int64_t>(whole))), from + 1.0,
                                 std::max(whole, from + 1.0));
    distance = {from, to - from, sizes.plot_width()};
  }
  const std::optional<double> height = view.height ? std::optional<double>(*view.height) : std::nullopt;
  const Layout layout = fitted_layout(files, stations, distance, sizes, height);
  SvgWriter svg(layout.width, layout.height);
  // The subtitle gives the whole route length, not the stretch shown.
  draw_titles(svg, files, stations.size(), whole);
  draw_route_map(svg, layout.map, files.grid, stations);
  draw_profiles(svg, distance, layout, files, stations);
  draw_legend(svg, kLeft, layout.legend_top, layout.plot_width);
  return svg.finish();
}

}  // namespace sb
