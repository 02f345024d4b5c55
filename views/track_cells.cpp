/*
 * Turns track cells into what listings need: the range of cells a metre window covers, readable
 * type names, and runs of equal bytes in one per-cell field.
 */
#include "views/track_cells.h"

#include <algorithm>

namespace sb {

TrackWindow track_window(std::optional<std::int64_t> from_m, std::optional<std::int64_t> to_m) {
  TrackWindow w;
  // Metres map to cells by truncating division by kCellLength; a negative start clamps to cell 0,
  // an open end stays at SIZE_MAX.
  if (from_m) w.first_cell = static_cast<std::size_t>(std::max<std::int64_t>(*from_m, 0) / kCellLength);
  if (to_m) w.last_cell = *to_m < 0 ? 0 : static_cast<std::size_t>(*to_m / kCellLength);
  return w;
}

std::string cell_type_name(std::uint8_t type) {
  const char* word = cell_type_word(type);
  return word != nullptr ? word : std::to_string(type);
}

// Consecutive cells with the same byte merge into one run; an empty track gives no runs.
std::vector<CellRun> runs_of(const std::vector<TrackCell>& track, std::uint8_t TrackCell::*field) {
  std::vector<CellRun> runs;
  for (std::size_t i = 0; i < track.size(); ++i) {
    const int raw = track[i].*field;
    if (!runs.empty() && runs.back().raw == raw) {
      runs.back().last = i;
    } else {
      runs.push_back({i, i, raw});
    }
  }
  return runs;
}

std::optional<int> gradient_per_mille(int raw) {
  if (raw == 0) return std::nullopt;
  return gradient_of(raw);
}

}  // namespace sb
