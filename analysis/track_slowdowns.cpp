/*
 * Finds each slowdown start cell on a track, then pairs it with its first later end and its
 * warning cell.
 */
#include "analysis/track_slowdowns.h"

#include "model/track.h"

namespace sb {

std::vector<Slowdown> find_slowdowns(const std::vector<TrackCell>& track) {
  constexpr auto kToWarning = static_cast<std::size_t>(kWarningCells);
  std::vector<Slowdown> found;
  for (std::size_t i = 0; i < track.size(); ++i) {
    if (track[i].type != kSlowdownStart) continue;
    Slowdown s{i, std::nullopt, std::nullopt, track[i].word1};
    // The scan stops at the first end found, so two starts before one end share it, and a start
    // with no later end keeps `end` empty.
    for (std::size_t k = i + 1; k < track.size() && !s.end; ++k) {
      if (track[k].type == kSlowdownEnd) s.end = k;
    }
    // The guard keeps the index from wrapping below zero for starts in the first kWarningCells
    // cells.
    if (i >= kToWarning && track[i - kToWarning].type == kSlowdownWarning) s.warning = i - kToWarning;
    found.push_back(s);
  }
  return found;
}

}  // namespace sb
