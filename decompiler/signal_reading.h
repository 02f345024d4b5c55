#pragma once
// Signals of the train description, from their cells and approach marks. A
// signal packs its codes: word 4 = 10 rapp + g with g = 3 sx + dx, and its
// four marks hold 10 g + step; words 1 to 3 hold 10 s + d.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "decompiler/description.h"
#include "decompiler/station_reading.h"
#include "model/model.h"

namespace sb::decompiler {

/// The lowest cell a signal may take: its four marks must lie on the track.
inline constexpr std::int64_t kFirstSignalCell = 8;

struct SignalReading {
  SignalLine line;
  std::int64_t cell = 0;
  MarkWrites marks;
};

/// The group g (0 to 127) whose mark for `step` is `mark`, if any.
std::optional<std::int64_t> group_of_mark(std::uint8_t mark, int step);

/// The group to take among those the marks vote for: a documented group
/// (0 to 8) with the most votes, then one that packs with word 4 as it stands.
std::optional<std::int64_t> best_group(const std::map<std::int64_t, int>& votes, std::int16_t word4);

/// The group that most of the marks at `cell` - 2, - 4, - 6, - 8 agree on and
/// that word 4 allows; nothing when none does.
std::optional<std::int64_t> group_from_marks(const std::vector<TrackCell>& track, std::int64_t cell, std::int16_t word4,
                                             bool needs_time);

/// A signal line for cell `cell` storing words 1 to 4 and the signal time of
/// `stored`, with the marks of group `group` (guessed from word 4 when none).
SignalReading signal_at(std::int64_t cell, const TrackCell& stored, std::optional<std::int64_t> group,
                        std::set<UnknownValue>& unknown);

/// One signal per cell of type 1, in track order.
std::vector<SignalReading> read_signals(const std::vector<TrackCell>& track, std::int64_t upper,
                                        std::set<UnknownValue>& unknown);

}  // namespace sb::decompiler
