/*
 * Reads each signal cell of the track back into a signal line. The group g, which packs sx and dx,
 * comes from the votes of the four approach marks before the cell, or is guessed from word 4 when
 * no mark fits. From g, rapp is solved out of word 4, the other codes are split from words 1 to 3,
 * and the stored time becomes a tempo. Values the files do not keep go into the unknown set and
 * into the line's comment.
 */
#include "decompiler/signal_reading.h"

#include <map>
#include <string>
#include <tuple>

#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

/// The group of sx = 2, the one group that stores its time.
constexpr std::int64_t kTimedGroupBase = 6;

/// rapp with low16(10 rapp + group) = word4; word4 - group must be even.
std::int64_t rapp_for(std::int16_t word4, std::int64_t group) {
  // Tries no wrap first, then ±65536, ±131072 and so on, so the smallest wrap wins. Since 65536
  // ends in 6, only an even t reaches a multiple of 10, and an odd t refuses. Example: word4 14
  // with group 6 gives t 8, which first fits at 8 + 131072 = 131080, so rapp is 13108, and 131086
  // has low 16 bits 14.
  const std::int64_t t = word4 - group;
  for (std::int64_t k = 0; k < 10; ++k) {
    for (std::int64_t sign : {1, -1}) {
      const std::int64_t v = t + sign * k * 65536;
      if (v % 10 == 0) return v / 10;
    }
  }
  throw Refusal("signal word 4 (" + std::to_string(word4) + ") cannot hold group " + std::to_string(group));
}

/// The group a signal without readable marks most likely had.
std::int64_t guessed_group(std::int16_t word4, bool needs_time) {
  // floor_div keeps the digit in 0 to 9 for negatives: word4 -3 gives 7. Without a time, this
  // digit makes word4 - g a multiple of 10.
  const std::int64_t last_digit = word4 - 10 * floor_div(word4, 10);
  if (!needs_time) return last_digit;
  // The first group of 6 to 8 with the digit's parity keeps word4 - g even, so rapp_for can solve
  // it: digit 4 gives 6, digit 7 gives 7.
  for (std::int64_t g = kTimedGroupBase; g <= kTimedGroupBase + 2; ++g) {
    if ((g - last_digit) % 2 == 0) return g;
  }
  return kTimedGroupBase;
}

/// The written tempo that stores `time`; times 1 to 100 are raised to 101.
std::int64_t tempo_for(std::uint8_t time) {
  // Example: time 40 is written 296, whose low 8 bits are 40. Zero, and times from
  // kRaisedSignalTime up, are written as they are.
  if (time == 0 || time >= kRaisedSignalTime) return time;
  return time + 256;  // low 8 bits give the time, and it is not raised
}

/// The comment of a signal line whose values the files do not all keep.
std::string signal_canonical_note(bool codes_guessed, std::int64_t sx, bool time_raised) {
  std::string note;
  // The parts are joined with "; ". The note stays empty when the group was read and sx 2 keeps an
  // unraised time.
  if (codes_guessed) note = "sx dx and rapp guessed from word 4";
  if (sx != 2) {
    note += std::string(note.empty() ? "" : "; ") + "tempo written 0: only sx 2 keeps one";
  } else if (time_raised) {
    note += std::string(note.empty() ? "" : "; ") + "tempo written 101: 1 to 101 are all kept as 101";
  }
  return note;
}

}  // namespace

std::optional<std::int64_t> group_of_mark(std::uint8_t mark, int step) {
  // 10 g + step is cut to 8 bits, so several groups can share a mark, and the smallest one is
  // returned.
  for (std::int64_t g = 0; g < 128; ++g) {
    if (static_cast<std::uint8_t>(10 * g + step) == mark) return g;
  }
  return std::nullopt;
}

std::optional<std::int64_t> best_group(const std::map<std::int64_t, int>& votes, std::int16_t word4) {
  // Only groups of the documented codes (sx and dx 0 to 2): the marks of
  // neighbouring signals, shifted by a step, can fit some larger group.
  const auto rank = [&](std::int64_t g, int n) { return std::tuple(n, (word4 - g) % 10 == 0); };
  std::optional<std::int64_t> best;
  for (const auto& [g, n] : votes) {
    if (g > kTimedGroupBase + 2) continue;
    if (!best || rank(g, n) > rank(*best, votes.at(*best))) best = g;
  }
  return best;
}

std::optional<std::int64_t> group_from_marks(const std::vector<TrackCell>& track, std::int64_t cell, std::int16_t word4,
                                             bool needs_time) {
  std::map<std::int64_t, int> votes;
  for (int step = 1; step <= 4; ++step) {
    const std::int64_t at = cell - 2 * step;
    // Marks off the track are skipped, so a cell near the start has fewer voters.
    if (at < 0 || at >= static_cast<std::int64_t>(track.size())) continue;
    const auto g = group_of_mark(track[static_cast<std::size_t>(at)].approach_mark, step);
    // A mark votes only when its group keeps word4 - g even, as rapp_for needs, and, for a signal
    // with a time, when the group is 6 to 8.
    if (g && (word4 - *g) % 2 == 0 && (!needs_time || *g >= kTimedGroupBase)) ++votes[*g];
  }
  return best_group(votes, word4);
}

SignalReading signal_at(std::int64_t cell, const TrackCell& stored, std::optional<std::int64_t> group,
                        std::set<UnknownValue>& unknown) {
  const bool needs_time = stored.signal_time != 0;
  if (!group) unknown.insert(UnknownValue::kSignalCodes);
  // A guessed group always lets rapp_for succeed, because it matches word 4's last digit or its
  // parity.
  const std::int64_t g = group ? *group : guessed_group(stored.word4, needs_time);
  std::int64_t sx = 0, dx = g;
  // A stored time forces sx 2. Groups 0 to 5 split as g = 3 sx + dx, so 5 gives sx 1 and dx 2. A
  // group above 8 keeps sx 0 and dx g.
  if (needs_time || (g >= kTimedGroupBase && g <= kTimedGroupBase + 2)) {
    sx = 2;
    dx = g - kTimedGroupBase;
  } else if (g >= 0 && g < kTimedGroupBase) {
    sx = g / 3;
    dx = g % 3;
  }
  SignalReading s;
  s.cell = cell;
  auto& v = s.line.values;
  v[0] = position_before_cell(cell);
  v[1] = sx;
  v[5] = rapp_for(stored.word4, g);
  v[6] = dx;
  const std::int16_t words[3] = {stored.word1, stored.word2, stored.word3};
  // Each word splits as 10 s + d with d in 0 to 9, so -13 gives s = -2 and d = 7.
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int64_t tens = floor_div(words[i], 10);
    v[2 + i] = tens;
    v[7 + i] = words[i] - 10 * tens;
  }
  v[10] = sx == 2 ? tempo_for(stored.signal_time) : 0;
  // Only sx 2 stores a time, and a stored kRaisedSignalTime may come from any tempo that is raised
  // to it.
  if (sx != 2 || stored.signal_time == kRaisedSignalTime) unknown.insert(UnknownValue::kSignalTime);
  s.line.canonical = signal_canonical_note(!group, sx, stored.signal_time == kRaisedSignalTime);
  // The marks written back are those of the chosen group, which can differ from the stored ones
  // when the group was guessed or outvoted.
  for (int step = 1; step <= 4; ++step) {
    s.marks.emplace_back(cell - 2 * step, static_cast<std::uint8_t>(10 * g + step));
  }
  return s;
}

std::vector<SignalReading> read_signals(const std::vector<TrackCell>& track, std::int64_t upper,
                                        std::set<UnknownValue>& unknown) {
  std::vector<SignalReading> signals;
  for (std::size_t c = 0; c < track.size(); ++c) {
    if (track[c].type != kSignal) continue;
    const auto cell = static_cast<std::int64_t>(c);
    // Below kFirstSignalCell the marks would fall off the track.
    require(cell >= kFirstSignalCell && cell <= upper - 1,
            "the signal in track cell " + std::to_string(c) + " lies where no signal line can put one");
    const TrackCell& stored = track[c];
    signals.push_back(
        signal_at(cell, stored, group_from_marks(track, cell, stored.word4, stored.signal_time != 0), unknown));
  }
  return signals;
}

}  // namespace sb::decompiler
