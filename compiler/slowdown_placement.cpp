/*
 * Places one slowdown on the track cells. The warning cell is checked only when the start lies
 * past kWarningThreshold; then the start cell is checked, then that the end cell is on the track,
 * then that it is free. The first failure is recorded in model.error_code and returns before any
 * cell is written. After these checks the end, start and warning cells get their values. Only then
 * are the approach cells checked, so a refusal there leaves the other cells already written.
 */
#include "compiler/placements.h"
#include "model/error_catalogue.h"
#include "model/stored_value.h"

namespace sb {
namespace {

// Precondition: every cell from approach_cell down to approach_cell - kApproachCells + 1 was
// checked free. The cells are numbered 1 upward, going back from approach_cell. word2 gets the
// same number only when d_v is nonzero.
void lay_approach_cells(ScenarioModel& model, std::int64_t approach_cell, std::int32_t d_v) {
  for (int i = 0; i < kApproachCells; ++i) {
    TrackCell& cell = model.cell(approach_cell - i);
    cell.type = kSlowdownApproach;
    cell.word1 = static_cast<std::int16_t>(i + 1);
    if (d_v != 0) cell.word2 = static_cast<std::int16_t>(i + 1);
  }
}

}  // namespace

void memo_rallentamento(ScenarioModel& model, const SlowdownValues& values) {
  const auto [x, v, l, f_tt, given_f_ta, d_v] = values;
  std::int32_t f_ta = given_f_ta;
  const bool warned = x > kWarningThreshold;
  const std::int64_t start_cell = cell_after(x);
  const std::int64_t end_cell = cell_after(std::int64_t{x} + l);
  const std::int64_t warning_cell = cell_after(std::int64_t{x} - kWarningDistance);
  if (warned && !is_free(model.cell(warning_cell))) {
    model.error_code = kSlowdownWarningOccupied;
    return;
  }
  // A slowdown this near the track start has no warning cell, so its approach factor is dropped
  // and the check below returns before any approach cell is laid.
  if (!warned) f_ta = 0;
  if (!is_free(model.cell(start_cell))) {
    model.error_code = kSlowdownStartOccupied;
    return;
  }
  if (!model.in_track(end_cell)) {
    model.error_code = kSlowdownEndOutsideTrack;
    return;
  }
  if (!is_free(model.cell(end_cell))) {
    model.error_code = kSlowdownEndOccupied;
    return;
  }
  // The end is written before the start, so when a short length puts both in one cell, the start
  // type is the one that stays.
  TrackCell& end = model.cell(end_cell);
  end.type = kSlowdownEnd;
  if (d_v != 0) end.word2 = low16(d_v);
  TrackCell& start = model.cell(start_cell);
  start.type = kSlowdownStart;
  if (d_v != 0) start.word2 = low16(d_v);
  if (warned) {
    TrackCell& warning = model.cell(warning_cell);
    warning.type = kSlowdownWarning;
    if (d_v != 0) warning.word2 = low16(d_v);
    warning.word1 = low16(v);
  }
  start.word1 = low16(v);
  end.word1 = low16(v);
  start.word3 = low16(f_tt);
  end.word3 = low16(f_tt);

  const std::int64_t approach_cell = cell_at(std::int64_t{x} - kWarningDistance);
  if (f_ta == 0) return;
  for (int i = 0; i < kApproachCells; ++i) {
    if (!is_free(model.cell(approach_cell - i))) {
      model.error_code = kSlowdownApproachOccupied;
      return;
    }
  }
  lay_approach_cells(model, approach_cell, d_v);
}

}  // namespace sb
