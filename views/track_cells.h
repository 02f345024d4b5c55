#pragma once
// The cells of a track as its views read them: the name of a cell's type,
// runs of one per-cell value, gradients and speeds in their units, and the
// stretch of cells a listing shows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/record_fields.h"

namespace sb {

/// "signal", "slowdown end", …; a type without a name is shown by its number.
std::string cell_type_name(std::uint8_t type);

/// A stretch of cells that hold one value of a per-cell profile.
struct CellRun {
  std::size_t first = 0;
  std::size_t last = 0;
  int raw = 0;  ///< the stored byte
};
std::vector<CellRun> runs_of(const std::vector<TrackCell>& track, std::uint8_t TrackCell::*field);

/// Gradient in per mille of a stored gradient byte; nothing for 0, a cell
/// that was never filled.
std::optional<int> gradient_per_mille(int raw);
/// Speed limit in km/h of a stored speed-limit byte.
inline int speed_kmh(int raw) { return speed_of(raw); }

/// The cells of a track that a listing shows: all, or a stretch of them.
struct TrackWindow {
  std::size_t first_cell = 0;
  std::size_t last_cell = SIZE_MAX;
  bool holds(std::size_t cell) const { return cell >= first_cell && cell <= last_cell; }
};

/// The cells from metre `from` to metre `to` (either end may be left open).
TrackWindow track_window(std::optional<std::int64_t> from_m, std::optional<std::int64_t> to_m);

}  // namespace sb
