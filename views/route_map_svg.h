#pragma once
// The route plan drawn to scale, with the stations labelled where they lie.

#include <vector>

#include "views/line_image_view.h"
#include "views/profile_view.h"
#include "views/route_geometry.h"
#include "views/svg_writer.h"

namespace sb {

/// Where the route plan goes on the page: one scale for both axes, north up.
struct MapFrame {
  double left = 0.0, top = 0.0, width = 0.0, height = 0.0;  ///< the frame, pixels
  double scale = 1.0;                                       ///< pixels per metre
  double origin_x = 0.0, origin_y = 0.0;                    ///< page position of (min x, max y)
  double min_x = 0.0, max_y = 0.0;                          ///< metres
  double spacing = 1.0;                                     ///< metres between the route points drawn

  PlotPoint to_page(PlotPoint p) const { return {origin_x + (p.x - min_x) * scale, origin_y + (max_y - p.y) * scale}; }
};

/// Fits the bounding box of the drawn points into a frame `width` wide and at
/// most `max_height` high, centred.
MapFrame fit_map(const GridSummary& grid, double left, double top, double width, double max_height);

/// A station name next to its point on the map.
struct MapLabel {
  PlotPoint point;  ///< the station on the page
  double x = 0.0;   ///< where the text starts (or ends, when on the left)
  double y = 0.0;   ///< its baseline
  double width = 0.0;
  bool on_left = false;
  bool shown = false;  ///< false when no free place was left for it
};

/// The page area labels must stay in.
struct LabelBounds {
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

/// Puts each label beside its point, right or left, or failing that the
/// nearest free line above or below, so that no two labels overlap and all
/// stay inside `bounds`; labels are taken from the top of the page down.
void place_labels(std::vector<MapLabel>& labels, const LabelBounds& bounds);

/// Frame, polyline (id "route"), scale bar, station points and labels.
void draw_route_map(SvgWriter& svg, const MapFrame& frame, const Grid& grid, const std::vector<StationInfo>& stations);

}  // namespace sb
