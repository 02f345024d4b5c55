#pragma once
// One standalone SVG picture of a scenario: the route plan on top and, below
// it on one distance axis, the elevation, the speed limit, the mountain spans
// and the objects along the track, with a legend.

#include <string>

#include "format/scenario_files.h"

namespace sb {

/// The whole picture. Long routes are thinned for drawing, so the size stays
/// bounded (well under a few MB) whatever the length of the line.
std::string render_route_svg(const ScenarioFiles& files);

}  // namespace sb
