#include "compiler/placements.h"
#include "model/rounding.h"
#include "model/stored_value.h"
#include "model/error_catalogue.h"

namespace sb {
namespace {

/// One word of a board: first-side speed / 5 in the hundreds, second side / 5 below.
std::int16_t board_word(std::int32_t second_side, std::int32_t first_side) {
  return fit16(r(second_side / 5.0 + first_side * 20.0), "maximum-speed board word");
}

}  // namespace

void memo_indicatori_v_max(ScenarioModel& model, std::int32_t posizione, std::int32_t& vas, std::int32_t& vbs,
                           std::int32_t& vcs, std::int32_t& strisces, std::int32_t& vad, std::int32_t& vbd,
                           std::int32_t& vcd, std::int32_t& strisced) {
  TrackCell& cell = model.cell(cell_after(posizione));
  if (!is_free(cell)) {
    model.error_code = kSpeedBoardOccupied;
    return;
  }
  cell.type = kSpeedBoard;
  cell.word1 = board_word(vad, vas);
  cell.word2 = board_word(vbd, vbs);
  cell.word3 = board_word(vcd, vcs);
  cell.word4 = low16(std::int64_t{strisces} * 10 + strisced);
}

}  // namespace sb
