#include "decompiler/post_pass_points.h"

#include <set>

#include "compiler/signalling_post_pass.h"

namespace sb::decompiler {
namespace {

/// Rounds of separation before giving up; each round keeps or drops points.
constexpr int kMaxRounds = 16;

bool is_candidate(const TrackCell& c) { return c.type == kAbbattimento && c.word1 == kPostPassPointValue; }

std::vector<TrackCell> with_points(std::vector<TrackCell> base, const std::set<std::size_t>& kept) {
  for (std::size_t c : kept) {
    base[c].type = kAbbattimento;
    base[c].word1 = kPostPassPointValue;
  }
  return base;
}

std::vector<TrackCell> after_post_pass(const std::vector<TrackCell>& track, std::int64_t upper) {
  ScenarioModel m;
  m.track = track;
  m.track_upper = static_cast<std::int32_t>(upper);
  signalling_post_pass(m);
  return std::move(m.track);
}

std::vector<std::int64_t> compiler_cells(const std::set<std::size_t>& candidates, const std::set<std::size_t>& kept) {
  std::vector<std::int64_t> cells;
  for (std::size_t c : candidates) {
    if (!kept.count(c)) cells.push_back(static_cast<std::int64_t>(c));
  }
  return cells;
}

}  // namespace

PrePass before_post_pass(const std::vector<TrackCell>& track, std::int64_t upper) {
  std::set<std::size_t> candidates;
  std::vector<TrackCell> base = track;
  for (std::size_t c = 0; c < track.size(); ++c) {
    if (!is_candidate(track[c])) continue;
    candidates.insert(c);
    base[c].type = kEmptyCell;  // it was free: empty or a marker, the same to the post-pass
    base[c].word1 = 0;
  }
  std::set<std::size_t> kept;
  for (int round = 0; round < kMaxRounds; ++round) {
    std::vector<TrackCell> before = with_points(base, kept);
    const std::vector<TrackCell> after = after_post_pass(before, upper);
    if (after == track) return {std::move(before), compiler_cells(candidates, kept), true};
    std::set<std::size_t> next;
    for (std::size_t c : candidates) {
      const bool placed_by_pass = !kept.count(c) && is_candidate(after[c]);
      if (!placed_by_pass) next.insert(c);
    }
    if (next == kept) break;
    kept = std::move(next);
  }
  return {with_points(base, kept), compiler_cells(candidates, kept), false};
}

}  // namespace sb::decompiler
