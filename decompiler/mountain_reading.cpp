#include "decompiler/mountain_reading.h"

#include <array>
#include <string>

#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

/// Spans closer than this to the end of the line before them become kind 3.
constexpr std::int64_t kJoinDistance = 150;
constexpr std::int64_t kMountainLinesAllowed = 80;
constexpr std::uint8_t kJoinedKind = 3;

/// Cells of one span: [first, last], with or without markers.
struct Segment {
  std::int64_t first = 0;
  std::int64_t last = 0;
  bool marked = false;
};

/// What a cell of a run tells about markers.
enum class MarkerCell : std::uint8_t { kMarker, kNever, kHidden };

MarkerCell marker_cell(const TrackCell& c) {
  if (c.type == kMountainMarker) return MarkerCell::kMarker;
  if (c.type == kEmptyCell) return MarkerCell::kNever;
  return MarkerCell::kHidden;
}

/// For each residue modulo 4, the next index at or after i holding `what`.
class NextByResidue {
 public:
  NextByResidue(const std::vector<MarkerCell>& cells, MarkerCell what) {
    const auto n = static_cast<std::int64_t>(cells.size());
    for (auto& next : next_) next.assign(static_cast<std::size_t>(n) + 1, n);
    for (std::int64_t i = n - 1; i >= 0; --i) {
      for (int r = 0; r < 4; ++r) next_[r][static_cast<std::size_t>(i)] = next_[r][static_cast<std::size_t>(i) + 1];
      if (cells[static_cast<std::size_t>(i)] == what) next_[i % 4][static_cast<std::size_t>(i)] = i;
    }
  }
  std::int64_t at(int residue, std::int64_t i) const { return next_[residue][static_cast<std::size_t>(i)]; }

 private:
  std::array<std::vector<std::int64_t>, 4> next_;
};

/// Splits one run of cells of one kind into spans whose markers fall exactly
/// on the stored ones. Each span is as long as it can be from its start.
std::vector<Segment> split_run(const std::vector<MarkerCell>& cells, std::int64_t offset) {
  const auto n = static_cast<std::int64_t>(cells.size());
  const NextByResidue markers(cells, MarkerCell::kMarker);
  const NextByResidue empties(cells, MarkerCell::kNever);
  struct Reach {
    std::int64_t from = -1;
    bool marked = false;
  };
  std::vector<Reach> reach(static_cast<std::size_t>(n) + 1);
  reach[0].from = 0;
  std::int64_t best_end = -1;
  Reach best;
  for (std::int64_t i = 0; i < n; ++i) {
    if (i > 0 && best_end >= i - 1) reach[static_cast<std::size_t>(i)] = best;
    if (reach[static_cast<std::size_t>(i)].from < 0) continue;
    std::int64_t plain = n;
    for (int r = 0; r < 4; ++r) plain = std::min(plain, markers.at(r, i));
    // A marked span's fourth cells must not be empty; its others hold no marker.
    const int phase = static_cast<int>((i + 3) % 4);
    std::int64_t marked = empties.at(phase, i);
    for (int r = 0; r < 4; ++r) {
      if (r != phase) marked = std::min(marked, markers.at(r, i));
    }
    if (plain - 1 > best_end) best_end = plain - 1, best = {i, false};
    if (marked - 1 > best_end) best_end = marked - 1, best = {i, true};
  }
  if (best_end >= n - 1) reach[static_cast<std::size_t>(n)] = best;
  require(reach[static_cast<std::size_t>(n)].from >= 0,
          "the mountain markers from track cell " + std::to_string(offset) + " fit no mountain span");
  std::vector<Segment> segments;
  for (std::int64_t end = n; end > 0;) {
    const Reach r = reach[static_cast<std::size_t>(end)];
    segments.insert(segments.begin(), {offset + r.from, offset + end - 1, r.marked});
    end = r.from;
  }
  return segments;
}

/// The written kind that lays `kind`: above 10 means markers.
std::int64_t written_kind(std::uint8_t kind, bool marked) {
  if (marked) return std::int64_t{kind} + 10;
  return kind > 10 ? std::int64_t{kind} - 256 : kind;
}

class MountainWriter {
 public:
  explicit MountainWriter(std::int64_t upper) : upper_(upper) {}

  void add(const Segment& s, std::uint8_t kind) {
    require(s.first <= upper_ - 2, "the mountain span at track cell " + std::to_string(s.first) +
                                       " begins beyond the last position a span may start");
    const std::int64_t start = 50 * s.first;
    if (kind != kJoinedKind && !lines_.empty() && start - lines_.back().end <= kJoinDistance) {
      // A span that covers no cell, ending far enough before this one.
      lines_.push_back({0, std::min<std::int64_t>(0, start - 4 * 50), 0});
    }
    lines_.push_back({start, 50 * (s.last + 1), written_kind(kind, s.marked)});
  }

  std::vector<MountainLine> take() {
    require(static_cast<std::int64_t>(lines_.size()) <= kMountainLinesAllowed,
            "the mountain kinds and markers need " + std::to_string(lines_.size()) +
                " mountain lines, more than the 80 a line description may have");
    return std::move(lines_);
  }

 private:
  std::int64_t upper_;
  std::vector<MountainLine> lines_;
};

}  // namespace

std::vector<MountainLine> read_mountains(const std::vector<TrackCell>& track, std::int64_t upper,
                                         const std::vector<std::int64_t>& taken_later) {
  std::vector<bool> hidden(track.size(), false);
  for (std::int64_t c : taken_later) hidden[static_cast<std::size_t>(c)] = true;
  MountainWriter writer(upper);
  const auto n = static_cast<std::int64_t>(track.size());
  for (std::int64_t c = 0; c < n;) {
    const std::uint8_t kind = track[static_cast<std::size_t>(c)].mountain_kind;
    if (kind == 0) {
      ++c;
      continue;
    }
    std::vector<MarkerCell> cells;
    const std::int64_t first = c;
    for (; c < n && track[static_cast<std::size_t>(c)].mountain_kind == kind; ++c) {
      const auto i = static_cast<std::size_t>(c);
      cells.push_back(hidden[i] ? MarkerCell::kHidden : marker_cell(track[i]));
    }
    for (const Segment& s : split_run(cells, first)) writer.add(s, kind);
  }
  return writer.take();
}

}  // namespace sb::decompiler
