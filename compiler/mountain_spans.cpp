/*
 * Records one mountain span in the model's start and end tables and stamps its kind on every track
 * cell the span covers.
 */
#include "compiler/placements.h"
#include "model/stored_value.h"

namespace sb {

void memo_montagna(ScenarioModel& model, std::int32_t& inizio, std::int32_t& fine, std::int32_t& tipo) {
  bool markers = false;
  // A kind above 10 asks for markers and means that kind less 10, so 13 gives kind 3 with markers.
  if (tipo > 10) {
    markers = true;
    tipo -= 10;
  }
  // The tables fill from index 1, so n - 1 is the previous span.
  const std::int32_t n = ++model.mountain_count;
  model.mountain_starts[n] = inizio;
  model.mountain_ends[n] = fine;
  // A span that follows the previous one closely is of the joined kind.
  if (n > 1 && std::int64_t{inizio} - model.mountain_ends[n - 1] <= kMountainJoinDistance) tipo = kJoinedMountainKind;

  const std::int64_t first = r(inizio / static_cast<double>(kCellLength));
  const std::int64_t last = r(fine / static_cast<double>(kCellLength) - 1.0);
  std::int64_t k = 0;
  for (std::int64_t c = first; c <= last; ++c) {
    TrackCell& cell = model.cell(c);
    cell.mountain_kind = low8(tipo);
    ++k;
    if (markers && k % 4 == 0 && cell.type == kEmptyCell) cell.type = kMountainMarker;
  }
}

}  // namespace sb
