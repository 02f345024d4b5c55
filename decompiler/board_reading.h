#pragma once
// Maximum-speed boards and indication boards of the line description, from
// their track cells and, for indication boards, their header entries.

#include <cstdint>
#include <optional>
#include <vector>

#include "decompiler/description.h"
#include "format/binary_decoder.h"
#include "model/model.h"

namespace sb::decompiler {

/// The values of a speed board line that store `cell`'s four words.
SpeedBoardLine speed_board_at(std::int64_t cell, const TrackCell& stored);

/// One speed board line per cell of type 6, in track order.
std::vector<SpeedBoardLine> read_speed_boards(const std::vector<TrackCell>& track, std::int64_t upper);

/// Indication boards in file order (header entry 80 first). A board whose
/// cell a station replaced has no position yet.
struct IndicationBoards {
  std::vector<IndicationBoardLine> lines;
  std::vector<std::size_t> without_cell;  ///< indices into `lines`
};

/// Boards take header entries from 80 downward; entries 1 to `stations` belong
/// to stations, but for entry 1, which the first station takes over from an
/// 80th board. Refuses cells that name an entry twice or outside 0 to 80.
IndicationBoards read_indication_boards(const ScenarioHeader& header, const std::vector<TrackCell>& track,
                                        std::int64_t stations, std::int64_t upper);

}  // namespace sb::decompiler
