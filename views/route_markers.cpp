/*
 * Maps track objects to marker kinds and gives each kind a style and an SVG path shape, shared by
 * the lanes and the legend. kStyles is indexed by the Marker enum's numeric value, so its ten
 * entries must stay in the enum's declaration order. marker_for_cell and signal_marker pick the
 * kind, marker_style its id, label, fill and lane, and marker_path its outline around a given
 * centre.
 */
#include "views/route_markers.h"

#include <array>

#include "model/model.h"
#include "views/svg_writer.h"

namespace sb {
namespace {

// The entries follow the order of the Marker enumerators, from kSignal to kSignalDxGroup;
// inserting one elsewhere would shift every style after it.
constexpr std::array<MarkerStyle, 10> kStyles = {{
    {"signals", "signal, sx 1", "#1b7837", Lane::kSignals},
    {"slowdown-warnings", "slowdown warning", "#e6ab02", Lane::kSlowdowns},
    {"slowdown-starts", "slowdown start", "#d95f02", Lane::kSlowdowns},
    {"slowdown-ends", "slowdown end", "#1b9e77", Lane::kSlowdowns},
    {"abbattimento-points", "abbattimento point", "#7570b3", Lane::kAbbattimento},
    {"speed-boards", "maximum-speed board", "#2166ac", Lane::kBoards},
    {"indication-boards", "indication board", "#444444", Lane::kBoards},
    {"signals-sx2", "signal, sx 2", "#c51b7d", Lane::kSignals},
    {"signals-other", "signal, other sx", "#999999", Lane::kSignals},
    {"signal-dx-groups", "dx group", "#2166ac", Lane::kSignals},
}};

// An absolute move command that starts each shape; the rest of each shape uses relative commands.
std::string move_to(double x, double y) { return "M" + svg_number(x) + "," + svg_number(y); }

}  // namespace

// The enum value is used directly as the array index, with no check.
const MarkerStyle& marker_style(Marker marker) { return kStyles[static_cast<std::size_t>(marker)]; }

std::optional<Marker> marker_for_cell(std::uint8_t type) {
  switch (type) {
    case kSignal: return Marker::kSignal;
    case kSlowdownWarning: return Marker::kSlowdownWarning;
    case kSlowdownStart: return Marker::kSlowdownStart;
    case kSlowdownEnd: return Marker::kSlowdownEnd;
    // Both abbattimento cell types share one marker.
    case kAbbattimento:
    case kAbbattimentoNoValue: return Marker::kAbbattimento;
    case kSpeedBoard: return Marker::kSpeedBoard;
    case kIndicationBoard: return Marker::kIndicationBoard;
    default: return std::nullopt;
  }
}

Marker signal_marker(std::optional<std::int64_t> sx) {
  // A comparison with an empty optional is false, so a signal with no sx value falls through to
  // kSignalOther.
  if (sx == 1) return Marker::kSignal;
  if (sx == 2) return Marker::kSignalSx2;
  return Marker::kSignalOther;
}

const char* mountain_colour(int kind) {
  if (kind == 1) return "#9e9e9e";
  if (kind == 2) return "#616161";
  // Every kind other than 1 and 2 gets the darkest fill.
  return "#212121";
}

std::string marker_path(Marker marker, double x, double y) {
  switch (marker) {
    case Marker::kSignal:  // a disc
      // Two half-circle arcs of radius 3.5, from the left edge to the right edge and back, make a
      // full disc.
      return move_to(x - 3.5, y) + "a3.5,3.5 0 1,0 7,0a3.5,3.5 0 1,0 -7,0z";
    case Marker::kSlowdownWarning:  // a triangle pointing up
      return move_to(x, y - 4.5) + "l4.5,8h-9z";
    case Marker::kSlowdownStart:  // a triangle pointing down
      return move_to(x, y + 4.5) + "l4.5,-8h-9z";
    case Marker::kSlowdownEnd:  // a tall bar
      return move_to(x - 2, y - 5) + "h4v10h-4z";
    case Marker::kSpeedBoard:  // a square
      return move_to(x - 3.5, y - 3.5) + "h7v7h-7z";
    case Marker::kAbbattimento:  // a diamond
      return move_to(x, y - 4.5) + "l4.5,4.5l-4.5,4.5l-4.5,-4.5z";
    case Marker::kIndicationBoard:  // a wide bar
      return move_to(x - 5, y - 2.5) + "h10v5h-10z";
    case Marker::kSignalSx2:  // a disc on a post
      // The path starts at the foot of the post, rises 3.6, arcs round to a point 2 pixels to the
      // right, and drops back down.
      return move_to(x - 1, y + 5) + "v-3.6a3.5,3.5 0 1,1 2,0v3.6z";
    case Marker::kSignalOther:  // a smaller disc
      return move_to(x - 2.5, y) + "a2.5,2.5 0 1,0 5,0a2.5,2.5 0 1,0 -5,0z";
    case Marker::kSignalDxGroup:  // a small disc up and to the right
      // The shape is offset up and to the right, so it sits beside a signal disc drawn at the same
      // centre.
      return move_to(x + 3, y - 5) + "a2,2 0 1,0 4,0a2,2 0 1,0 -4,0z";
  }
  // Reached only for a value outside the listed enumerators.
  return "";
}

}  // namespace sb
