/*
 * Draws the route plan at one scale on both axes. fit_map derives the frame, scale and point
 * spacing from the grid's bounding box; draw_route_map then uses that frame for the border, the
 * thinned polyline, a scale bar and the station points with their labels. Labels are placed
 * greedily: place_labels takes them from the top of the page down, and free_place tries positions
 * at growing distance from each point. It keeps the first position inside the bounds that overlaps
 * no label already placed. A label with no free place is hidden, but its point is still drawn.
 */
#include "views/route_map_svg.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "text/windows1252.h"

namespace sb {
namespace {

constexpr double kPadding = 24.0;  ///< between the frame and the route
constexpr double kMinMapHeight = 120.0;
constexpr double kLabelGap = 7.0;  ///< from a station point to its label
constexpr double kLineHeight = 13.0;
constexpr double kCapitalWidth = 7.0;        ///< of a capital at the label size
// fit_map combines this with kMaxRoutePoints into the spacing between route points, whichever
// allows fewer points.
constexpr double kPixelsPerPoint = 0.75;  ///< route points closer than this on the page are dropped
constexpr double kMaxRoutePoints = 6000.0;

// A label on the left is drawn with text-anchor end, so its x is where the text ends and its box
// starts width earlier.
double label_left(const MapLabel& l) { return l.on_left ? l.x - l.width : l.x; }

// Two label boxes collide when their spans overlap horizontally and their baselines are less than
// one line apart.
bool overlaps(const MapLabel& a, const MapLabel& b) {
  const bool across = label_left(a) < label_left(b) + b.width && label_left(b) < label_left(a) + a.width;
  return across && std::abs(a.y - b.y) < kLineHeight;
}

bool overlaps_any(const MapLabel& label, const std::vector<MapLabel>& placed) {
  return std::any_of(placed.begin(), placed.end(), [&](const MapLabel& p) { return overlaps(label, p); });
}

MapLabel beside(const MapLabel& label, bool on_left, double shift) {
  MapLabel l = label;
  l.on_left = on_left;
  l.x = on_left ? l.point.x - kLabelGap : l.point.x + kLabelGap;
  // +4 drops the baseline so the text sits roughly level with the point; shift moves the label
  // whole lines down (positive) or up (negative).
  l.y = l.point.y + 4.0 + shift;
  l.shown = true;
  return l;
}

bool inside(const MapLabel& l, const LabelBounds& b) {
  // A label's box is taken as reaching from 10 pixels above its baseline to 3 below it.
  return label_left(l) >= b.left && label_left(l) + l.width <= b.right && l.y - 10.0 >= b.top && l.y + 3.0 <= b.bottom;
}

/// The free place nearest to the point: beside it, then one line lower or
/// higher, then two, and so on; not shown when there is none.
MapLabel free_place(const MapLabel& label, const std::vector<MapLabel>& placed, const LabelBounds& bounds) {
  // Enough lines to cross the whole bounds height; for a bounds 260 high, 260 / 13 + 1 gives 21
  // lines tried each way. The tries go right before left, and down before up, since page y grows
  // downwards.
  const int most = static_cast<int>((bounds.bottom - bounds.top) / kLineHeight) + 1;
  for (int lines = 0; lines <= most; ++lines) {
    for (int sign : {1, -1}) {
      for (bool on_left : {false, true}) {
        const MapLabel l = beside(label, on_left, sign * lines * kLineHeight);
        if (inside(l, bounds) && !overlaps_any(l, placed)) return l;
      }
    }
  }
  // The hidden label keeps the x and y it came with; only shown changes.
  MapLabel hidden = label;
  hidden.shown = false;
  return hidden;
}

void draw_scale_bar(SvgWriter& svg, const MapFrame& f) {
  // The bar aims at about a fifth of the frame width in metres, rounded by nice_step to 1, 2 or 5
  // times a power of ten; its pixel length then follows from the scale.
  const double metres = nice_step(f.width * 0.2 / f.scale, 1);
  const double length = metres * f.scale;
  const double x = f.left + 12.0;
  const double y = f.top + f.height - 12.0;
  svg.element("path", {{"d", "M" + svg_number(x) + "," + svg_number(y - 4) + "v4h" + svg_number(length) + "v-4"},
                       {"fill", "none"},
                       {"stroke", "#333"}});
  // Lengths from 1000 m upward are written in kilometres.
  const std::string text = metres >= 1000.0 ? svg_number(metres / 1000.0) + " km" : svg_number(metres) + " m";
  svg.text({{"x", svg_number(x + length + 6)}, {"y", svg_number(y)}, {"fill", "#333"}}, text);
}

void draw_route(SvgWriter& svg, const MapFrame& f, const Grid& grid) {
  std::string points;
  // The spacing from fit_map bounds how many points the polyline gets.
  for (const PlotPoint& p : thin_route(grid, f.spacing)) {
    const PlotPoint q = f.to_page(p);
    if (!points.empty()) points += ' ';
    points += svg_number(q.x) + "," + svg_number(q.y);
  }
  svg.element("polyline", {{"id", "route"},
                           {"points", points},
                           {"fill", "none"},
                           {"stroke", "#1f4e9c"},
                           {"stroke-width", "2"},
                           {"stroke-linejoin", "round"}});
}

void draw_label(SvgWriter& svg, const MapLabel& l, const StationInfo& s) {
  // A leader line is drawn only when the label was moved off its point's own line; beside() with
  // no shift gives y = point.y + 4.
  if (std::abs(l.y - (l.point.y + 4.0)) > 1.0) {
    const double end = l.on_left ? l.x + 2.0 : l.x - 2.0;
    svg.element("line", {{"x1", svg_number(l.point.x)},
                         {"y1", svg_number(l.point.y)},
                         {"x2", svg_number(end)},
                         {"y2", svg_number(l.y - 4.0)},
                         {"stroke", "#999"},
                         {"stroke-width", "0.7"}});
  }
  svg.text({{"class", "station-label"},
            {"id", "station-label-" + std::to_string(s.number)},
            {"x", svg_number(l.x)},
            {"y", svg_number(l.y)},
            {"text-anchor", l.on_left ? "end" : "start"},
            {"fill", "#222"}},
           windows1252_to_utf8(s.name));
}

void draw_stations(SvgWriter& svg, const MapFrame& f, const Grid& grid, const std::vector<StationInfo>& stations) {
  std::vector<MapLabel> labels;
  std::vector<const StationInfo*> labelled;
  for (const StationInfo& s : stations) {
    const std::optional<PlotPoint> p = route_point(grid, s.position);
    if (!p) continue;
    // Width is estimated from the byte count of the Windows-1252 name at a capital's width, so it
    // tends to be too wide rather than too narrow.
    const double width = kCapitalWidth * static_cast<double>(s.name.size());
    // labels and labelled stay parallel: stations the route cannot place are skipped in both, so
    // index i of one matches index i of the other.
    labels.push_back({f.to_page(*p), 0.0, 0.0, width, false, false});
    labelled.push_back(&s);
  }
  // The top margin of 20 keeps labels clear of the frame title drawn at top + 16.
  place_labels(labels, {f.left + 4.0, f.top + 20.0, f.left + f.width - 4.0, f.top + f.height - 4.0});
  svg.open("g", {{"id", "map-stations"}, {"font-size", "11"}});
  for (std::size_t i = 0; i < labels.size(); ++i) {
    svg.element("circle", {{"cx", svg_number(labels[i].point.x)},
                           {"cy", svg_number(labels[i].point.y)},
                           {"r", "3.5"},
                           {"fill", "#fff"},
                           {"stroke", "#b2182b"},
                           {"stroke-width", "1.5"}});
    // The station's circle is drawn even when its label found no place.
    if (labels[i].shown) draw_label(svg, labels[i], *labelled[i]);
  }
  svg.close("g");
}

}  // namespace

MapFrame fit_map(const GridSummary& grid, double left, double top, double width, double max_height) {
  MapFrame f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.min_x = grid.min_x;
  f.max_y = grid.max_y;
  const double span_x = grid.max_x - grid.min_x;
  const double span_y = grid.max_y - grid.min_y;
  const double inf = std::numeric_limits<double>::infinity();
  // Each axis gives the scale that fits it, and the tighter one wins; a zero span yields infinity
  // so the other axis decides. For example, spans of 20000 by 5000 m in a 1052 wide frame with
  // max_height 560 give by_x = 1004 / 20000 = 0.0502 and by_y = 512 / 5000 = 0.1024, so the scale
  // is 0.0502.
  const double by_x = span_x > 0.0 ? (width - 2 * kPadding) / span_x : inf;
  const double by_y = span_y > 0.0 ? (max_height - 2 * kPadding) / span_y : inf;
  // When both spans are zero, the minimum is infinite and the scale falls back to 1 pixel per
  // metre.
  f.scale = std::isfinite(std::min(by_x, by_y)) ? std::min(by_x, by_y) : 1.0;
  // In the example, 5000 × 0.0502 + 48 gives a height of about 299, never less than kMinMapHeight.
  f.height = std::max(kMinMapHeight, span_y * f.scale + 2 * kPadding);
  // The origins centre the route's box inside the frame on both axes.
  f.origin_x = left + (width - span_x * f.scale) / 2.0;
  f.origin_y = top + (f.height - span_y * f.scale) / 2.0;
  // Points are kept at least 0.75 page pixels apart, and no more than about 6000 along the route.
  // In the example, 0.75 / 0.0502 ≈ 14.9 m beats 30000 / 6000 = 5 m for a 30 km route.
  f.spacing = std::max(kPixelsPerPoint / f.scale, grid.length / kMaxRoutePoints);
  return f;
}

void place_labels(std::vector<MapLabel>& labels, const LabelBounds& bounds) {
  std::vector<std::size_t> order(labels.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // The stable sort keeps input order among labels at the same height; the order array leaves each
  // label at its own index, which draw_stations relies on.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return labels[a].point.y < labels[b].point.y; });
  std::vector<MapLabel> placed;
  for (std::size_t i : order) {
    labels[i] = free_place(labels[i], placed, bounds);
    // Only labels that are shown block the labels placed after them.
    if (labels[i].shown) placed.push_back(labels[i]);
  }
}

void draw_route_map(SvgWriter& svg, const MapFrame& f, const Grid& grid, const std::vector<StationInfo>& stations) {
  svg.open("g", {{"id", "map"}});
  svg.element("rect", {{"id", "map-frame"},
                       {"x", svg_number(f.left)},
                       {"y", svg_number(f.top)},
                       {"width", svg_number(f.width)},
                       {"height", svg_number(f.height)},
                       {"fill", "#fbfbf8"},
                       {"stroke", "#bbb"}});
  svg.text({{"x", svg_number(f.left + 8)}, {"y", svg_number(f.top + 16)}, {"fill", "#555"}},
           "route plan (equal scale on both axes)");
  // Order sets stacking: the route lies under the scale bar and under the station points and
  // labels.
  draw_route(svg, f, grid);
  draw_scale_bar(svg, f);
  draw_stations(svg, f, grid, stations);
  svg.close("g");
}

}  // namespace sb
