/*
 * Builds the route picture's legend as a list of entries, each a label plus a function that draws
 * its symbol, then lays the entries out in wrapped rows and draws them. legend_entries rebuilds
 * the same fixed list on every call: six lines, three mountain kinds, then ten markers.
 * legend_slots turns label lengths into symbol centres. legend_height and draw_legend both go
 * through legend_slots, so the page keeps exactly the room that the drawn rows use, as long as
 * both get the same width.
 */
#include "views/route_legend.h"

#include <functional>
#include <string>
#include <vector>

#include "views/route_geometry.h"
#include "views/route_markers.h"

namespace sb {
namespace {

// Row pitch; legend_height also adds it once below the centre of the last row.
constexpr double kRow = 20.0;
constexpr double kLegendCharWidth = 6.5;  ///< of a label character at the legend's size
constexpr double kSymbolWidth = 44.0;  ///< symbol, gap and space after the label

/// A legend entry: a symbol drawn centred at a point, then its label.
struct LegendEntry {
  std::string label;
  std::function<void(SvgWriter&, PlotPoint)> draw;
};

// The lambda keeps only the colour pointer, so the string it points to must outlive the entry; the
// literals passed below do. The symbol is an 18 pixel horizontal stroke centred on c.
LegendEntry line_entry(const char* label, const char* colour) {
  return {label, [colour](SvgWriter& svg, PlotPoint c) {
            svg.element("path", {{"d", "M" + svg_number(c.x - 9) + "," + svg_number(c.y) + "h18"},
                                 {"stroke", colour},
                                 {"stroke-width", "2.5"}});
          }};
}

// An 18 by 10 rectangle centred on c, filled with the kind's colour.
LegendEntry band_entry(int kind) {
  return {"mountain kind " + std::to_string(kind), [kind](SvgWriter& svg, PlotPoint c) {
            svg.element("rect", {{"x", svg_number(c.x - 9)},
                                 {"y", svg_number(c.y - 5)},
                                 {"width", "18"},
                                 {"height", "10"},
                                 {"fill", mountain_colour(kind)}});
          }};
}

// Label, fill and shape come from the same functions the lanes use, so the legend matches the
// markers drawn.
LegendEntry marker_entry(Marker m) {
  return {marker_style(m).label, [m](SvgWriter& svg, PlotPoint c) {
            svg.element("path", {{"d", marker_path(m, c.x, c.y)}, {"fill", marker_style(m).fill}});
          }};
}

std::vector<LegendEntry> legend_entries() {
  std::vector<LegendEntry> entries = {line_entry("elevation", "#7a5c2e"), line_entry("speed in force", "#2166ac"),
                                      line_entry("slowdown speed", "#d95f02"), line_entry("station", "#b2182b"),
                                      line_entry("curve to the left", "#762a83"),
                                      line_entry("curve to the right", "#e08214")};
  // Kinds 1 to 3; mountain_colour gives every kind other than 1 or 2 the third colour.
  for (int kind = 1; kind <= 3; ++kind) entries.push_back(band_entry(kind));
  for (Marker m : {Marker::kSignal, Marker::kSignalSx2, Marker::kSignalOther, Marker::kSignalDxGroup,
                   Marker::kSlowdownWarning, Marker::kSlowdownStart, Marker::kSlowdownEnd,
                   Marker::kAbbattimento, Marker::kSpeedBoard, Marker::kIndicationBoard}) {
    entries.push_back(marker_entry(m));
  }
  return entries;
}

/// Centres of the symbols, relative to the legend's top left corner.
std::vector<PlotPoint> legend_slots(const std::vector<LegendEntry>& entries, double width) {
  std::vector<PlotPoint> slots;
  double x = 0.0;
  double y = 0.0;
  for (const LegendEntry& e : entries) {
    // Width is estimated from the character count; for example "elevation" has 9 characters, so 44
    // + 6.5 × 9 = 102.5 pixels.
    const double w = kSymbolWidth + kLegendCharWidth * static_cast<double>(e.label.size());
    // A wrap happens only when the row already holds an entry, so an entry wider than the legend
    // gets a row of its own and runs past the edge.
    if (x > 0.0 && x + w > width) {
      x = 0.0;
      y += kRow;
    }
    // The symbols are 18 wide and drawn centred, so a centre at x + 9 puts the symbol's left edge
    // at x.
    slots.push_back({x + 9.0, y});
    x += w;
  }
  return slots;
}

}  // namespace

// The last slot's y is the centre of the last row, and adding one row covers it; with two rows
// this gives 20 + 20 = 40. back() needs a non-empty list, and legend_entries always returns
// entries.
double legend_height(double width) { return legend_slots(legend_entries(), width).back().y + kRow; }

void draw_legend(SvgWriter& svg, double left, double top, double width) {
  const std::vector<LegendEntry> entries = legend_entries();
  const std::vector<PlotPoint> slots = legend_slots(entries, width);
  svg.open("g", {{"id", "legend"}, {"fill", "#333"}});
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const PlotPoint c{left + slots[i].x, top + slots[i].y};
    entries[i].draw(svg, c);
    // The label starts 15 pixels right of the centre, 6 past the symbol's right edge; +4 lowers
    // the baseline so the text sits level with the symbol.
    svg.text({{"x", svg_number(c.x + 15.0)}, {"y", svg_number(c.y + 4.0)}}, entries[i].label);
  }
  svg.close("g");
}

}  // namespace sb
