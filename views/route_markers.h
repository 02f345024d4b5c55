#pragma once
// The symbols the route picture puts on its lanes for the objects of the
// track, shared by the lanes and the legend.

#include <cstdint>
#include <optional>
#include <string>

namespace sb {

enum class Marker {
  kSignal,
  kSlowdownWarning,
  kSlowdownStart,
  kSlowdownEnd,
  kAbbattimento,
  kSpeedBoard,
  kIndicationBoard,
  kSignalSx2,     ///< a signal whose sx is 2 (kSignal: sx 1)
  kSignalOther,   ///< a signal of another sx, or one whose words no signal line packs
  kSignalDxGroup  ///< drawn beside a signal that has a dx group
};

/// The lanes below the profiles, top to bottom (the mountain lane comes first).
enum class Lane { kSignals, kSlowdowns, kAbbattimento, kBoards };

struct MarkerStyle {
  const char* id;     ///< of the path that holds all markers of the kind
  const char* label;  ///< in the legend
  const char* fill;
  Lane lane;
};

const MarkerStyle& marker_style(Marker marker);

/// The marker of a cell type; nothing for types the picture does not mark.
std::optional<Marker> marker_for_cell(std::uint8_t type);

/// The marker of a signal by its sx value (nothing: words no signal line packs).
Marker signal_marker(std::optional<std::int64_t> sx);

/// Fill of the bands of a mountain kind (1, 2, 3; darker for higher kinds).
const char* mountain_colour(int kind);

/// Path data of one marker centred at (x, y), about 8 pixels across.
std::string marker_path(Marker marker, double x, double y);

}  // namespace sb
