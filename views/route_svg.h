#pragma once
// One standalone SVG picture of a scenario: the route plan on top and, below
// it on one distance axis, the elevation, the speed limit, the mountain spans
// and the objects along the track, with a legend.

#include <cstdint>
#include <optional>
#include <string>

#include "format/scenario_files.h"

namespace sb {

/// What a picture shows: the profiles of a stretch of the line (metres;
/// the whole line when neither is given) and its size in pixels (1200 wide
/// and as high as its parts need, unless given).
struct PlotView {
  std::optional<std::int64_t> from_m;
  std::optional<std::int64_t> to_m;
  std::optional<int> width;
  std::optional<int> height;
};

/// The whole picture. Long routes are thinned for drawing, so the size stays
/// bounded (well under a few MB) whatever the length of the line.
std::string render_route_svg(const ScenarioFiles& files, const PlotView& view = {});

}  // namespace sb
