/*
 * Adds kAbbattimento points around slowdowns once every line is placed. signalling_post_pass scans
 * cells 1 to track_upper - 2. At a warning, each signal in the 20 cells before it gets a point
 * just before it. At a start, three approach points are placed. When the start's speed is below
 * the limit, a walk also places a point every 8 cells up to the slowdown end, then one before the
 * first signal within 12 cells after it. Blocked placements record faults instead.
 */
#include "compiler/signalling_post_pass.h"

#include <algorithm>

#include "model/error_catalogue.h"
#include "model/recorded_fault.h"

namespace sb {
namespace {

/// Cells between points of a repeat walk (400 m).
constexpr int kRepeatSpacing = 8;
/// How far before a warning the look-back searches for signals (1000 m).
constexpr int kLookBackCells = 20;
/// How far past a slowdown end the exit search looks for a signal (600 m).
constexpr int kExitSearchCells = 12;

// Cells outside the track count as taken, so no search places a point there.
bool free_cell(const ScenarioModel& m, std::int64_t c) { return m.in_track(c) && is_free(m.cell(c)); }

void place_point(ScenarioModel& m, std::int64_t c) {
  TrackCell& cell = m.cell(c);
  cell.type = kAbbattimento;
  cell.word1 = kPostPassPointValue;
}

void cap_point(ScenarioModel& m, std::int64_t c) {
  TrackCell& cell = m.cell(c);
  // An existing point keeps the smaller of its value and the post-pass value.
  cell.word1 = std::min(kPostPassPointValue, cell.word1);
}

void post_pass_fault(ScenarioModel& m, int code, std::int64_t cell, int cause = 0) {
  FaultSource source;
  source.cause = cause;
  record_fault_at(m, code, cell * kCellLength, std::move(source));
}

}  // namespace

void warning_look_back(ScenarioModel& m, std::int64_t i) {
  for (int k = 1; k <= kLookBackCells; ++k) {
    const std::int64_t a = i - k;
    // Stopping below 3 keeps a - 2 at index 1 or above.
    if (a < 3) return;
    if (m.cell(a).type != kSignal) continue;
    if (free_cell(m, a - 1))
      place_point(m, a - 1);
    else if (free_cell(m, a - 2))
      place_point(m, a - 2);
    else if (m.cell(a - 1).type == kAbbattimento)
      cap_point(m, a - 1);
    else if (m.cell(a - 2).type == kAbbattimento)
      cap_point(m, a - 2);
    else
      post_pass_fault(m, kWarningLookBackBlocked, a);
  }
}

void approach_points(ScenarioModel& m, std::int64_t i) {
  struct Group {
    int nearest;  ///< cells before the start of the group's first candidate
  };
  for (Group g : {Group{5}, Group{11}, Group{18}}) {
    const std::int64_t farthest = g.nearest + 2;
    // Skips a group whose farthest cell would be at or before index 0.
    if (i <= farthest) continue;
    // Searches downward from i - nearest to i - nearest - 2: for i = 30 the first group tries
    // cells 25, 24 and 23.
    std::int64_t c = i - g.nearest;
    while (c >= i - farthest && !free_cell(m, c)) --c;
    if (c >= i - farthest)
      place_point(m, c);
    else
      post_pass_fault(m, kApproachGroupBlocked, i);
  }
}

std::int64_t repeat_walk(ScenarioModel& m, std::int64_t i) {
  const std::int64_t last = m.track_upper;
  int counter = 0;
  std::int64_t k = i;
  for (;;) {
    ++k;
    ++counter;
    if (k > last) {
      // The walk would leave the track without meeting a slowdown end.
      post_pass_fault(m, kRepeatWalkBlocked, last, kCauseNoSlowdownEnd);
      return last;
    }
    if (counter == kRepeatSpacing) {
      // After a blocked point the counter only grows: no further points.
      if (free_cell(m, k)) {
        place_point(m, k);
        counter = 0;
      } else if (free_cell(m, k - 1)) {
        place_point(m, k - 1);
        // An early point sets counter to 1 and a late one to -1, so the next point still falls 8
        // cells after the one placed.
        counter = 1;
      } else if (free_cell(m, k + 1)) {
        place_point(m, k + 1);
        counter = -1;
      } else {
        post_pass_fault(m, kRepeatWalkBlocked, k, kCauseNoFreeCell);
      }
    }
    // The walk ends at the first slowdown end after i, which exit_point searches forward from.
    if (m.cell(k).type == kSlowdownEnd) return k;
  }
}

void exit_point(ScenarioModel& m, std::int64_t k) {
  const std::int64_t stop = std::min<std::int64_t>(k + kExitSearchCells, m.track_upper);
  for (std::int64_t s = k; s <= stop; ++s) {
    if (m.cell(s).type != kSignal) continue;
    const std::int64_t n = s - 1;
    if (free_cell(m, n))
      place_point(m, n);
    else if (free_cell(m, n - 1))
      place_point(m, n - 1);
    else
      post_pass_fault(m, kRepeatWalkBlocked, k, kCauseNoFreeCell);
    // Only the first signal in the window is handled.
    return;
  }
}

void signalling_post_pass(ScenarioModel& m) {
  const std::int64_t last = std::int64_t{m.track_upper} - 2;
  for (std::int64_t i = 1; i <= last; ++i) {
    const TrackCell& cell = m.cell(i);
    if (cell.type == kSlowdownWarning) {
      warning_look_back(m, i);
    } else if (cell.type == kSlowdownStart) {
      approach_points(m, i);
      if (cell.word1 < kRepeatWalkSpeedLimit) exit_point(m, repeat_walk(m, i));
    }
  }
}

}  // namespace sb
