#pragma once
// The legend of the route picture: what each line, band and marker means.

#include "views/svg_writer.h"

namespace sb {

/// Height the legend takes when it wraps at `width`.
double legend_height(double width);

/// Entries flow left to right from (left, top) and wrap at `width`.
void draw_legend(SvgWriter& svg, double left, double top, double width);

}  // namespace sb
