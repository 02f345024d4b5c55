#include "decompiler/post_pass_points.h"

#include <algorithm>
#include <optional>

#include "compiler/signalling_post_pass.h"

namespace sb::decompiler {
namespace {

/// Replays before giving up the search; each takes back one choice.
constexpr int kMaxReplays = 400;
constexpr int kRepeatSpacing = 8;
constexpr int kLookBackCells = 20;
constexpr int kExitSearchCells = 12;

bool is_candidate(const TrackCell& c) { return c.type == kAbbattimento && c.word1 == kPostPassPointValue; }

/// Who put a point there; kNone for cells that hold no candidate.
enum class Owner : std::uint8_t { kNone, kUndecided, kPostPass, kDescription };

using Owners = std::vector<Owner>;

/// The post-pass's sweep, the compiler's rules in the compiler's order, with
/// the question "is this cell free?" answered by choices for candidate cells.
class Replay {
 public:
  /// `owners`: kUndecided for every candidate; `forced`: choices to make as
  /// given, kNone where the replay chooses.
  Replay(const std::vector<TrackCell>& base, std::int64_t upper, Owners owners, const Owners& forced)
      : base_(base), upper_(upper), forced_(forced), owners_(std::move(owners)) {
    for (const TrackCell& c : base) type_.push_back(c.type);
  }

  /// False when the sweep had to place a point where the track holds none.
  bool run() {
    for (std::int64_t i = 1; i <= upper_ - 2 && ok_; ++i) {
      if (type_[idx(i)] == kSlowdownWarning) {
        look_back(i);
      } else if (type_[idx(i)] == kSlowdownStart) {
        approach(i);
        if (base_[idx(i)].word1 < kRepeatWalkSpeedLimit) exit_point(walk(i));
      }
    }
    return ok_;
  }

  /// Every choice, in the order it was made.
  const std::vector<std::pair<std::int64_t, Owner>>& decisions() const { return decisions_; }
  const Owners& owners() const { return owners_; }

 private:
  static std::size_t idx(std::int64_t c) { return static_cast<std::size_t>(c); }
  bool in_track(std::int64_t c) const { return c >= 0 && c <= upper_; }

  /// Asks whether cell c is free; a free cell is taken at once by the caller.
  bool free(std::int64_t c) {
    if (!ok_ || !in_track(c)) return false;
    Owner& owner = owners_[idx(c)];
    if (owner != Owner::kNone) {
      if (owner != Owner::kUndecided) return false;
      const Owner chosen = forced_[idx(c)] != Owner::kNone ? forced_[idx(c)] : Owner::kPostPass;
      decisions_.emplace_back(c, chosen);
      owner = chosen;
      return chosen == Owner::kPostPass;
    }
    if (type_[idx(c)] != kEmptyCell && type_[idx(c)] != kMountainMarker) return false;
    ok_ = false;  // the post-pass would put a point here, and the track has none
    return false;
  }
  void place(std::int64_t c) { type_[idx(c)] = kAbbattimento; }

  void look_back(std::int64_t i) {
    for (int k = 1; k <= kLookBackCells; ++k) {
      const std::int64_t a = i - k;
      if (a < 3) return;
      if (type_[idx(a)] != kSignal) continue;
      if (free(a - 1))
        place(a - 1);
      else if (free(a - 2))
        place(a - 2);
      // Capping a point to 180 changes nothing on a candidate.
    }
  }

  void approach(std::int64_t i) {
    for (int nearest : {5, 11, 18}) {
      const std::int64_t farthest = nearest + 2;
      if (i <= farthest) continue;
      for (std::int64_t c = i - nearest; c >= i - farthest; --c) {
        if (free(c)) {
          place(c);
          break;
        }
      }
    }
  }

  std::int64_t walk(std::int64_t i) {
    int counter = 0;
    for (std::int64_t k = i + 1;; ++k) {
      ++counter;
      if (k > upper_) return upper_;
      if (counter == kRepeatSpacing) {
        if (free(k))
          place(k), counter = 0;
        else if (free(k - 1))
          place(k - 1), counter = 1;
        else if (free(k + 1))
          place(k + 1), counter = -1;
      }
      if (type_[idx(k)] == kSlowdownEnd) return k;
      if (!ok_) return k;
    }
  }

  void exit_point(std::int64_t k) {
    const std::int64_t stop = std::min<std::int64_t>(k + kExitSearchCells, upper_);
    for (std::int64_t s = k; s <= stop; ++s) {
      if (type_[idx(s)] != kSignal) continue;
      if (free(s - 1))
        place(s - 1);
      else if (free(s - 2))
        place(s - 2);
      return;
    }
  }

  const std::vector<TrackCell>& base_;
  std::int64_t upper_;
  const Owners& forced_;
  Owners owners_;
  std::vector<std::uint8_t> type_;
  std::vector<std::pair<std::int64_t, Owner>> decisions_;
  bool ok_ = true;
};

/// Owners of the candidates by replay and chronological backtracking: the
/// latest choice for the post-pass is turned into one for the description,
/// keeping the choices before it.
std::optional<Owners> search_owners(const std::vector<TrackCell>& base, std::int64_t upper, const Owners& undecided) {
  Owners forced(undecided.size(), Owner::kNone);
  for (int replay = 0; replay < kMaxReplays; ++replay) {
    Replay r(base, upper, undecided, forced);
    if (r.run()) return r.owners();
    const auto& made = r.decisions();
    auto last = std::find_if(made.rbegin(), made.rend(), [](const auto& d) { return d.second == Owner::kPostPass; });
    if (last == made.rend()) return std::nullopt;
    std::fill(forced.begin(), forced.end(), Owner::kNone);
    for (auto it = made.begin(); it != last.base() - 1; ++it) forced[static_cast<std::size_t>(it->first)] = it->second;
    forced[static_cast<std::size_t>(last->first)] = Owner::kDescription;
  }
  return std::nullopt;
}

std::vector<TrackCell> after_post_pass(const std::vector<TrackCell>& track, std::int64_t upper) {
  ScenarioModel m;
  m.track = track;
  m.track_upper = static_cast<std::int32_t>(upper);
  signalling_post_pass(m);
  return std::move(m.track);
}

}  // namespace

PrePass before_post_pass(const std::vector<TrackCell>& track, std::int64_t upper) {
  std::vector<std::int64_t> candidates;
  std::vector<TrackCell> base = track;
  Owners undecided(track.size(), Owner::kNone);
  for (std::size_t c = 0; c < track.size(); ++c) {
    if (!is_candidate(track[c])) continue;
    candidates.push_back(static_cast<std::int64_t>(c));
    undecided[c] = Owner::kUndecided;
    base[c].type = kEmptyCell;  // it was free: empty or a marker, the same to the post-pass
    base[c].word1 = 0;
  }
  PrePass pre{base, {}, false};
  const auto owners = search_owners(base, upper, undecided);
  for (std::int64_t c : candidates) {
    const bool by_pass = owners && (*owners)[static_cast<std::size_t>(c)] == Owner::kPostPass;
    if (by_pass) {
      pre.compiler_cells.push_back(c);
    } else {
      pre.track[static_cast<std::size_t>(c)] = track[static_cast<std::size_t>(c)];
    }
  }
  pre.settled = after_post_pass(pre.track, upper) == track;
  return pre;
}

}  // namespace sb::decompiler
