/*
 * Rebuilds what lay in each station cell before the station replaced it, from the words the cell
 * still holds. Stored approach marks that no station or signal line lays with that value count as
 * orphans. A cell in the signal range that keeps a signal time, or has orphan marks agreeing on a
 * group before it, becomes a signal. Each board without a cell then takes the first empty station
 * cell. Any other cell still holding words becomes a speed board. Signals and boards erase their
 * cell from `station_cells`, so later passes skip it.
 */
#include "decompiler/station_residue.h"

#include <map>
#include <string>

#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

/// The comment of a signal whose cell a station took, with its own comment.
constexpr const char* kUnderStationWordOne = "s1 and d1 written 0: a station cell took their word";

// Puts the signal's own comment, if it has one, after the station note, separated by a semicolon.
std::string joined_note(const std::string& first, const std::string& then) {
  return then.empty() ? first : first + "; " + then;
}

// Word 1 is not tested because the station overwrote it; a cell with all the rest at zero kept
// nothing from before.
bool nothing_left(const TrackCell& c) { return c.word2 == 0 && c.word3 == 0 && c.word4 == 0 && c.signal_time == 0; }

/// Cells whose stored approach mark no station or signal lays.
std::set<std::int64_t> orphan_marks(const std::vector<TrackCell>& track, const std::vector<StationReading>& stations,
                                    const std::vector<SignalReading>& signals) {
  // Marks are matched on cell and value together, so a stored mark whose cell some line writes
  // with another value still counts as an orphan.
  std::set<std::pair<std::int64_t, std::uint8_t>> laid;
  for (const StationReading& s : stations) laid.insert(s.marks.begin(), s.marks.end());
  for (const SignalReading& s : signals) laid.insert(s.marks.begin(), s.marks.end());
  std::set<std::int64_t> orphans;
  for (std::size_t c = 0; c < track.size(); ++c) {
    const auto cell = static_cast<std::int64_t>(c);
    if (track[c].approach_mark != 0 && !laid.count({cell, track[c].approach_mark})) orphans.insert(cell);
  }
  return orphans;
}

/// The group most orphan marks before `cell` agree on.
std::optional<std::int64_t> orphan_group(const std::vector<TrackCell>& track, const std::set<std::int64_t>& orphans,
                                         std::int64_t cell, const TrackCell& residue) {
  std::map<std::int64_t, int> votes;
  for (int step = 1; step <= 4; ++step) {
    // Checks the cells 2, 4, 6 and 8 before the station cell, passing each orphan's step to
    // `group_of_mark`; only a group with the same parity as the surviving word 4 gets a vote.
    const std::int64_t at = cell - 2 * step;
    if (!orphans.count(at)) continue;
    const auto g = group_of_mark(track[static_cast<std::size_t>(at)].approach_mark, step);
    if (g && (residue.word4 - *g) % 2 == 0) ++votes[*g];
  }
  return best_group(votes, residue.word4);
}

}  // namespace

StationResidue resolve_station_cells(const std::vector<TrackCell>& track, std::set<std::int64_t>& station_cells,
                                     const std::vector<StationReading>& stations,
                                     const std::vector<SignalReading>& signals, IndicationBoards& boards,
                                     std::set<UnknownValue>& unknown) {
  StationResidue residue;
  std::set<std::int64_t> orphans = orphan_marks(track, stations, signals);
  const auto last_signal_cell = static_cast<std::int64_t>(track.size()) - 2;
  // Iterates a copy because the loop erases claimed cells from `station_cells`.
  for (std::int64_t c : std::set<std::int64_t>(station_cells)) {
    if (c < kFirstSignalCell || c > last_signal_cell) continue;  // no signal can have stood there
    TrackCell left = track[static_cast<std::size_t>(c)];
    left.word1 = 0;  // replaced by the station number
    const auto group = orphan_group(track, orphans, c, left);
    // With no signal time and no agreeing orphan marks, no signal is rebuilt, and the cell is left
    // for the board and speed-board passes.
    if (left.signal_time == 0 && !group) continue;
    SignalReading signal = signal_at(c, left, group, unknown);
    signal.line.canonical = joined_note(kUnderStationWordOne, signal.line.canonical);
    // Marks laid by the rebuilt signal stop being orphans, so a later station cell cannot count
    // them in its own vote.
    for (const auto& [cell, value] : signal.marks) orphans.erase(cell);
    residue.signals.push_back(std::move(signal));
    station_cells.erase(c);
  }
  for (std::size_t index : boards.without_cell) {
    // Each lost board takes the lowest station cell still unclaimed with nothing left, in the
    // order of `without_cell`.
    auto it = station_cells.begin();
    while (it != station_cells.end() && !nothing_left(track[static_cast<std::size_t>(*it)])) ++it;
    require(it != station_cells.end(), "the indication board of header entry " +
                                           std::to_string(kFirstBoardEntry - static_cast<std::int64_t>(index)) +
                                           " has no cell, and no station cell can have replaced it");
    boards.lines[index].position = position_before_cell(*it);
    boards.lines[index].canonical = "posizione written at a station cell: the station took the board's cell";
    station_cells.erase(it);
  }
  // Cells left that still hold words become speed boards; they stay in `station_cells`.
  for (std::int64_t c : station_cells) {
    TrackCell left = track[static_cast<std::size_t>(c)];
    if (nothing_left(left)) continue;
    left.word1 = 0;
    residue.speed_boards.push_back(speed_board_at(c, left));
    residue.speed_boards.back().canonical = "vas and vad written 0: a station cell took their word";
  }
  if (!residue.signals.empty() || !residue.speed_boards.empty() || !boards.without_cell.empty()) {
    unknown.insert(UnknownValue::kUnderStation);
  }
  return residue;
}

}  // namespace sb::decompiler
