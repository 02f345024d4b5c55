/*
 * Turns track cells back into the board lines of the line description. Speed boards come one per
 * cell of their type, and speed_board_at unpacks each one's position and eight values from the
 * cell's four words. Indication boards are matched to header entries by the entry number their
 * cell stores. They are listed from kFirstBoardEntry down to the lowest entry in use, each taking
 * its text from the header. A cell beyond upper - 1 makes either reading refuse, through
 * board_position.
 */
#include "decompiler/board_reading.h"

#include <map>
#include <string>

#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

/// A board at position p takes cell r(p / 50 + 1): cell c is position 50 (c - 1).
std::int64_t board_position(std::int64_t cell, std::int64_t upper, const char* what) {
  require(cell <= upper - 1, std::string(what) + " in track cell " + std::to_string(cell) +
                                 " lies beyond the last position a board may have");
  return position_before_cell(cell);
}

}  // namespace

SpeedBoardLine speed_board_at(std::int64_t cell, const TrackCell& stored) {
  SpeedBoardLine line;
  line.position = position_before_cell(cell);
  // A word holds first-side speed / 5 in its hundreds and second-side speed / 5 below.
  const std::int16_t words[3] = {stored.word1, stored.word2, stored.word3};
  for (std::size_t i = 0; i < 3; ++i) {
    // The remainder is the word minus 100 times the quotient, so the two parts always add back to
    // the word: word 1612 gives 16 for values[i] and 12 for values[4 + i], each passed through
    // speed_of.
    const std::int64_t hundreds = floor_div(words[i], 100);
    line.values[i] = speed_of(static_cast<int>(hundreds));
    line.values[4 + i] = speed_of(static_cast<int>(words[i] - 100 * hundreds));
  }
  // Word 4 packs the two stripe counts the same way, in tens and units: 23 gives 2 first-side
  // stripes (value 3) and 3 second-side ones (value 7).
  const std::int64_t stripes = floor_div(stored.word4, 10);
  line.values[3] = stripes;
  line.values[7] = stored.word4 - 10 * stripes;
  return line;
}

std::vector<SpeedBoardLine> read_speed_boards(const std::vector<TrackCell>& track, std::int64_t upper) {
  std::vector<SpeedBoardLine> lines;
  for (std::size_t c = 0; c < track.size(); ++c) {
    if (track[c].type != kSpeedBoard) continue;
    const auto cell = static_cast<std::int64_t>(c);
    // Called only for its check; the position itself comes from speed_board_at.
    board_position(cell, upper, "the maximum-speed board");
    lines.push_back(speed_board_at(cell, track[c]));
  }
  return lines;
}

IndicationBoards read_indication_boards(const ScenarioHeader& header, const std::vector<TrackCell>& track,
                                        std::int64_t stations, std::int64_t upper) {
  std::map<std::int64_t, std::int64_t> cell_of_entry;
  for (std::size_t c = 0; c < track.size(); ++c) {
    if (track[c].type != kIndicationBoard) continue;
    const std::int64_t entry = track[c].word1;
    // The first station is stored whatever the board slot: after 80 or 81
    // boards it takes over entry 1, and the board there keeps its cell.
    const bool taken_over = entry == 1 && stations >= 1;
    require(entry >= 0 && entry <= kFirstBoardEntry && (entry > stations || entry == 0 || taken_over),
            "the indication board in track cell " + std::to_string(c) + " names header entry " + std::to_string(entry) +
                ", which no board can take");
    require(cell_of_entry.emplace(entry, static_cast<std::int64_t>(c)).second,
            "two indication boards name header entry " + std::to_string(entry));
  }
  // Lowest is the smallest of three entries: the lowest entry a cell names, the first entry above
  // the stations with header text, and 0 when entry 0 has text. With none of these it stays one
  // past kFirstBoardEntry, and no line is listed.
  std::int64_t lowest = kFirstBoardEntry + 1;
  if (!cell_of_entry.empty()) lowest = cell_of_entry.begin()->first;
  for (std::int64_t e = stations + 1; e <= kFirstBoardEntry; ++e) {
    if (!header[static_cast<std::size_t>(e)].text.empty()) {
      lowest = std::min(lowest, e);
      break;
    }
  }
  if (!header[0].text.empty()) lowest = 0;  // the 81st board
  IndicationBoards boards;
  for (std::int64_t e = kFirstBoardEntry; e >= lowest; --e) {
    IndicationBoardLine line{0, header[static_cast<std::size_t>(e)].text, {}};
    const auto found = cell_of_entry.find(e);
    if (found != cell_of_entry.end()) {
      line.position = board_position(found->second, upper, "the indication board");
    } else {
      // An entry listed with no cell keeps position 0, and its index is recorded so that a
      // position can be given later.
      boards.without_cell.push_back(boards.lines.size());
    }
    boards.lines.push_back(std::move(line));
  }
  return boards;
}

}  // namespace sb::decompiler
