#include "decompiler/slowdown_reading.h"

#include <iterator>
#include <string>

#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

/// The lowest start cell a warned slowdown may have, and the position giving
/// it: the first multiple of 10 above the warning threshold.
constexpr std::int64_t kFirstWarnedPosition = kWarningThreshold + 10;
constexpr std::int64_t kFirstWarnedStart = kFirstWarnedPosition / kCellLength + 1;

/// Cell fields a slowdown writes, as one slowdown's cells share them.
struct Words {
  std::int16_t speed = 0;
  std::int16_t d_v = 0;
  std::int16_t f_tt = 0;
  bool operator==(const Words&) const = default;
};

Words words_of(const TrackCell& c) { return {c.word1, c.word2, c.word3}; }

/// Cells of one slowdown that a later station did not replace.
bool untouched_rest(const TrackCell& c) { return c.word4 == 0 && c.signal_time == 0; }

class SlowdownReader {
 public:
  SlowdownReader(const std::vector<TrackCell>& track, std::int64_t upper, std::set<std::int64_t>& station_cells)
      : track_(track), upper_(upper), station_cells_(station_cells) {
    for (std::size_t c = 0; c < track.size(); ++c) {
      if (track[c].type == kSlowdownEnd) ends_.insert(static_cast<std::int64_t>(c));
      if (track[c].type == kSlowdownWarning) warnings_.insert(static_cast<std::int64_t>(c));
    }
  }

  std::vector<SlowdownReading> read() {
    for (std::size_t c = 0; c < track_.size(); ++c) {
      if (track_[c].type == kSlowdownStart) from_start(static_cast<std::int64_t>(c));
    }
    for (std::int64_t w : std::set<std::int64_t>(warnings_)) from_lone_warning(w);
    for (std::int64_t e : std::set<std::int64_t>(ends_)) from_lone_end(e);
    return std::move(found_);
  }

 private:
  const TrackCell& at(std::int64_t c) const { return track_[static_cast<std::size_t>(c)]; }
  bool in_track(std::int64_t c) const { return c >= 0 && c <= upper_; }

  void from_start(std::int64_t s) {
    const Words w = words_of(at(s));
    const std::int64_t warning = s - kWarningCells;
    std::int64_t under = -1;
    bool warned = false;
    if (in_track(warning) && warnings_.count(warning) && words_of(at(warning)) == Words{w.speed, w.d_v, 0}) {
      warned = true;
      warnings_.erase(warning);
    } else if (s > kFirstWarnedStart && claim_station(warning, Words{at(warning).word1, w.d_v, 0}, false)) {
      warned = true;  // a station replaced the warning
      under = warning;
    }
    add(s, w, warned, under);
  }

  /// A warning without its start: a station replaced the start.
  void from_lone_warning(std::int64_t warning) {
    const std::int64_t s = warning + kWarningCells;
    if (!in_track(s) || s < kFirstWarnedStart) return;
    const TrackCell& w = at(warning);
    if (!claim_station(s, Words{at(s).word1, w.word2, at(s).word3}, false)) return;
    warnings_.erase(warning);
    add(s, Words{w.word1, w.word2, at(s).word3}, true, s);
  }

  /// An end without its start: a station replaced a start that had no warning.
  void from_lone_end(std::int64_t e) {
    if (!ends_.count(e)) return;
    const Words w = words_of(at(e));
    for (std::int64_t s = std::min(e, kFirstWarnedStart); s >= 0; --s) {
      if (claim_station(s, Words{at(s).word1, w.d_v, w.f_tt}, true)) {
        add(s, w, false, s);
        return;
      }
    }
  }

  /// Claims station cell `c` when its surviving words are `expected` (word 1,
  /// replaced by the station, excepted).
  bool claim_station(std::int64_t c, Words expected, bool before_warnings) {
    if (!station_cells_.count(c) || (before_warnings && c > kFirstWarnedStart)) return false;
    const TrackCell& cell = at(c);
    if (cell.word2 != expected.d_v || cell.word3 != expected.f_tt || !untouched_rest(cell)) return false;
    station_cells_.erase(c);
    return true;
  }

  /// The nearest unclaimed end after the start with the same words; else the
  /// nearest before it; else the start itself (a slowdown of length 0).
  std::int64_t end_for(std::int64_t s, const Words& w) {
    auto matches = [&](std::int64_t e) { return words_of(at(e)) == w; };
    for (auto it = ends_.lower_bound(s); it != ends_.end(); ++it) {
      if (matches(*it)) return take_end(it);
    }
    for (auto it = ends_.rbegin(); it != ends_.rend(); ++it) {
      if (*it < s && matches(*it)) return take_end(std::prev(it.base()));
    }
    return s;
  }
  std::int64_t take_end(std::set<std::int64_t>::iterator it) {
    const std::int64_t e = *it;
    ends_.erase(it);
    return e;
  }

  /// Approach cells lie right before the warning, step 1 nearest: `gap`
  /// cells before the start (25, or 26 for a position that ends in 25 m).
  bool has_approach_cells(std::int64_t s, std::int64_t gap) const {
    for (int step = 1; step <= kApproachCells; ++step) {
      const std::int64_t c = s - gap - (step - 1);
      if (!in_track(c) || at(c).type != kSlowdownApproach || at(c).word1 != step || approach_taken_.count(c)) {
        return false;
      }
    }
    return true;
  }

  void add(std::int64_t s, const Words& w, bool warned, std::int64_t under) {
    std::int64_t x = warned && s == kFirstWarnedStart ? kFirstWarnedPosition : position_before_cell(s);
    std::int64_t first_approach = s - kWarningCells - 1;
    bool approach = warned && has_approach_cells(s, kWarningCells + 1);
    if (warned && !approach && s % 2 == 0 && has_approach_cells(s, kWarningCells + 2)) {
      // x / 50 ending in .5 rounds the start up and the approach cells down.
      approach = true;
      x -= 25;
      first_approach -= 1;
    }
    if (approach) {
      for (std::int64_t c = first_approach; c > first_approach - 4; --c) approach_taken_.insert(c);
    }
    std::int64_t d_v = w.d_v;
    // A d_v whose low 16 bits are 0 still numbers the approach cells twice.
    if (d_v == 0 && approach && at(first_approach).word2 == 1) d_v = 65536;
    const std::int64_t e = end_for(s, w);
    SlowdownReading r;
    r.line.values = {x, w.speed, position_before_cell(e) - x, w.f_tt, approach ? 1 : 0, d_v};
    r.start_cell = s;
    r.under_station = under;
    found_.push_back(r);
  }

  const std::vector<TrackCell>& track_;
  std::int64_t upper_;
  std::set<std::int64_t>& station_cells_;
  std::set<std::int64_t> ends_;
  std::set<std::int64_t> warnings_;
  std::set<std::int64_t> approach_taken_;
  std::vector<SlowdownReading> found_;
};

}  // namespace

std::vector<SlowdownReading> read_slowdowns(const std::vector<TrackCell>& track, std::int64_t upper,
                                            std::set<std::int64_t>& station_cells, std::set<UnknownValue>& unknown) {
  std::vector<SlowdownReading> found = SlowdownReader(track, upper, station_cells).read();
  for (SlowdownReading& r : found) {
    require(r.start_cell <= upper - 1, "the slowdown starting in track cell " + std::to_string(r.start_cell) +
                                           " lies beyond the last position a slowdown may have");
    if (r.line.values[0] <= kWarningThreshold) {
      r.line.canonical = "f_ta written 0: a slowdown from 1500 m or less lays no approach cells";
      unknown.insert(UnknownValue::kSlowdownApproach);
    } else if (r.line.values[4] != 0) {
      r.line.canonical = "f_ta written 1: only whether approach cells were laid is kept";
      unknown.insert(UnknownValue::kSlowdownApproach);
    }
    if (r.under_station >= 0) unknown.insert(UnknownValue::kUnderStation);
  }
  return found;
}

}  // namespace sb::decompiler
