#include "compiler/placements.h"
#include "model/rounding.h"
#include "model/error_catalogue.h"

namespace sb {

void memo_segnale(ScenarioModel& model, std::int32_t posizione, std::int32_t& sx, std::int32_t& s1,
                  std::int32_t& s2, std::int32_t& s3, std::int32_t& rapp, std::int32_t& dx, std::int32_t& d1,
                  std::int32_t& d2, std::int32_t& d3, std::int32_t& tempo) {
  const std::int64_t s = cell_after(posizione);
  TrackCell& cell = model.cell(s);
  if (!is_free(cell)) {
    model.error_code = kSignalOccupied;
    return;
  }
  if (s - 8 < 0) {  // its approach marks would lie before the track
    model.error_code = kSignalTooCloseToStart;
    return;
  }
  // The words are 16-bit quantities: only their low bits are kept.
  const std::int16_t group = low16(std::int64_t{sx} * 3 + dx);
  cell.type = kSignal;
  cell.word4 = low16(std::int64_t{rapp} * 10 + group);
  cell.word1 = low16(std::int64_t{s1} * 10 + d1);
  cell.word2 = low16(std::int64_t{s2} * 10 + d2);
  cell.word3 = low16(std::int64_t{s3} * 10 + d3);
  if (tempo >= 1 && tempo <= 100) tempo = 101;
  cell.signal_time = sx == 2 ? low8(tempo) : 0;
  for (int i = 1; i <= 4; ++i) {
    model.cell(s - 2 * i).approach_mark = low8(std::int64_t{group} * 10 + i);
  }
}

}  // namespace sb
