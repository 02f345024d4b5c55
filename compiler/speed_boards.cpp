/*
 * Writes one maximum-speed board into the cell after its position and refuses a taken cell with
 * kSpeedBoardOccupied. Each of the first three words packs one pair of side speeds, and the fourth
 * packs the two stripe digits.
 */
#include "compiler/placements.h"
#include "model/error_catalogue.h"
#include "model/stored_value.h"

namespace sb {
namespace {

/// One word of a board: first-side speed / 5 in the hundreds, second side / 5 below.
std::int16_t board_word(std::int32_t second_side, std::int32_t first_side) {
  // With steps of 5, first side 60 and second side 40 give 60 * 20 + 40 / 5 = 1208.
  constexpr double kHundredsPerKmh = 100.0 / kSpeedStep;
  return fit16(r(second_side / static_cast<double>(kSpeedStep) + first_side * kHundredsPerKmh),
               "maximum-speed board word");
}

}  // namespace

void memo_indicatori_v_max(ScenarioModel& model, const SpeedBoardValues& b) {
  TrackCell& cell = model.cell(cell_after(b.posizione));
  if (!is_free(cell)) {
    model.error_code = kSpeedBoardOccupied;
    return;
  }
  cell.type = kSpeedBoard;
  cell.word1 = board_word(b.vad, b.vas);
  cell.word2 = board_word(b.vbd, b.vbs);
  cell.word3 = board_word(b.vcd, b.vcs);
  // strisces goes in the tens and strisced in the units, so 3 and 2 are kept as 32.
  cell.word4 = low16(std::int64_t{b.strisces} * 10 + b.strisced);
}

}  // namespace sb
