#include "compiler/placements.h"
#include "model/error_catalogue.h"
#include "model/stored_value.h"

namespace sb {

void memo_segnale(ScenarioModel& model, SignalValues& v) {
  const std::int64_t s = cell_after(v.posizione);
  TrackCell& cell = model.cell(s);
  if (!is_free(cell)) {
    model.error_code = kSignalOccupied;
    return;
  }
  if (s - kSignalApproachSpan < 0) {  // its approach marks would lie before the track
    model.error_code = kSignalTooCloseToStart;
    return;
  }
  // The words are 16-bit quantities: only their low bits are kept.
  const std::int16_t group = low16(std::int64_t{v.sx} * 3 + v.dx);
  cell.type = kSignal;
  cell.word4 = low16(std::int64_t{v.rapp} * 10 + group);
  cell.word1 = low16(std::int64_t{v.s1} * 10 + v.d1);
  cell.word2 = low16(std::int64_t{v.s2} * 10 + v.d2);
  cell.word3 = low16(std::int64_t{v.s3} * 10 + v.d3);
  v.tempo = raised_signal_time(v.tempo);
  cell.signal_time = v.sx == 2 ? low8(v.tempo) : 0;
  for (int i = 1; i <= kSignalApproachMarks; ++i) {
    model.cell(s - 2 * i).approach_mark = low8(std::int64_t{group} * 10 + i);
  }
}

}  // namespace sb
