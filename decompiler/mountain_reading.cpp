#include "decompiler/mountain_reading.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

constexpr std::int64_t kMountainLinesAllowed = 80;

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
std::optional<std::vector<Segment>> split_run(const std::vector<MarkerCell>& cells, std::int64_t offset) {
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
  if (reach[static_cast<std::size_t>(n)].from < 0) return std::nullopt;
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

  /// `overwritten`: a later span lays the kind of these cells.
  void add(const Segment& s, std::uint8_t kind, bool overwritten) {
    require(s.first <= upper_ - 2, "the mountain span at track cell " + std::to_string(s.first) +
                                       " begins beyond the last position a span may start");
    const std::int64_t start = cell_start(s.first);
    if (!overwritten && kind != kJoinedMountainKind && !lines_.empty() && start - lines_.back().end <= kMountainJoinDistance) {
      // A span that covers no cell, ending far enough before this one.
      lines_.push_back({0, std::min<std::int64_t>(0, start - cell_start(4)), 0,
                        "covers no cell: only keeps the next span from taking kind 3"});
    }
    // A joined span is written as kind 1, a documented kind that the compiler
    // turns into kind 3 all the same.
    const bool joined = !lines_.empty() && start - lines_.back().end <= kMountainJoinDistance;
    const std::uint8_t written = kind == kJoinedMountainKind && joined ? std::uint8_t{1} : kind;
    const std::int64_t tipo = written_kind(written, s.marked);
    std::string canonical;
    if (written != kind) {
      canonical = "tipo written " + std::to_string(tipo) + ": a span within 150 m of the one before takes kind 3 "
                  "whatever its tipo";
    }
    lines_.push_back({start, cell_start(s.last + 1), tipo, std::move(canonical)});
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

/// A span of the kind layer: it lays the stored kind (0 clears a kind that a
/// span of the marker layer laid).
struct KindSpan {
  Segment segment;
  std::uint8_t kind = 0;
};

/// The kind a marker-layer span lays before the kind layer covers it.
constexpr std::uint8_t kMarkerLayerKind = 1;

/// One run of cells of one kind: its own marked spans when its markers allow,
/// else one plain span, its markers left to the marker layer.
void add_run(const std::vector<MarkerCell>& cells, std::int64_t first, std::int64_t last, std::uint8_t kind,
             std::vector<KindSpan>& spans, std::vector<std::int64_t>& loose) {
  const std::vector<MarkerCell> run(cells.begin() + first, cells.begin() + last + 1);
  const auto segments = split_run(run, first);
  if (segments) {
    for (const Segment& s : *segments) spans.push_back({s, kind});
    return;
  }
  spans.push_back({{first, last, false}, kind});
  for (std::int64_t c = first; c <= last; ++c) {
    if (cells[static_cast<std::size_t>(c)] == MarkerCell::kMarker) loose.push_back(c);
  }
}

/// Marked spans that lay exactly the loose markers: markers four cells apart
/// share a span while no empty cell lies on its fourth cells between them.
std::vector<Segment> marker_layer(const std::vector<MarkerCell>& cells, const std::vector<std::int64_t>& loose) {
  std::array<std::vector<std::int64_t>, 4> by_residue;
  for (std::int64_t c : loose) by_residue[static_cast<std::size_t>(c % 4)].push_back(c);
  std::vector<Segment> spans;
  for (const auto& markers : by_residue) {
    for (std::size_t i = 0; i < markers.size();) {
      const std::int64_t first = markers[i];
      std::int64_t last = first;
      for (++i; i < markers.size(); ++i) {
        bool joined = true;
        for (std::int64_t c = last + 4; c < markers[i] && joined; c += 4) {
          joined = cells[static_cast<std::size_t>(c)] != MarkerCell::kNever;
        }
        if (!joined) break;
        last = markers[i];
      }
      require(first >= 3, "the mountain marker in track cell " + std::to_string(first) + " fits no mountain span");
      spans.push_back({first - 3, last, true});
    }
  }
  return spans;
}

/// Cells of early spans that no kind covers get kind 0 back.
void add_clearing(const std::vector<TrackCell>& track, const std::vector<Segment>& early,
                  std::vector<KindSpan>& spans) {
  std::vector<bool> covered(track.size(), false);
  for (const Segment& s : early) {
    for (std::int64_t c = s.first; c <= s.last; ++c) covered[static_cast<std::size_t>(c)] = true;
  }
  for (std::size_t c = 0; c < track.size();) {
    if (!covered[c] || track[c].mountain_kind != 0) {
      ++c;
      continue;
    }
    const std::size_t first = c;
    while (c < track.size() && covered[c] && track[c].mountain_kind == 0) ++c;
    spans.push_back({{static_cast<std::int64_t>(first), static_cast<std::int64_t>(c) - 1, false}, 0});
  }
}

}  // namespace

std::vector<MountainLine> read_mountains(const std::vector<TrackCell>& track, std::int64_t upper,
                                         const std::vector<std::int64_t>& taken_later) {
  std::vector<MarkerCell> cells;
  cells.reserve(track.size());
  for (const TrackCell& c : track) cells.push_back(marker_cell(c));
  for (std::int64_t c : taken_later) cells[static_cast<std::size_t>(c)] = MarkerCell::kHidden;

  std::vector<KindSpan> kind_spans;
  std::vector<std::int64_t> loose;  // markers of runs no span of their own kind explains
  std::optional<KindSpan> opening;  // a run beginning after the last cell a span may start on
  const auto n = static_cast<std::int64_t>(track.size());
  for (std::int64_t c = 0; c < n;) {
    const std::uint8_t kind = track[static_cast<std::size_t>(c)].mountain_kind;
    std::int64_t end = c;
    while (end < n && track[static_cast<std::size_t>(end)].mountain_kind == kind) ++end;
    if (kind != 0 && c > upper - 2) {
      // Its span began earlier, on cells that later spans took over; as the
      // first line it escapes the kind-3 rule.
      require(!opening, "two mountain runs begin after the last cell a mountain span may start on");
      opening = KindSpan{{upper - 2, end - 1, false}, kind};
      for (std::int64_t m = c; m < end; ++m) {
        if (cells[static_cast<std::size_t>(m)] == MarkerCell::kMarker) loose.push_back(m);
      }
    } else if (kind != 0) {
      add_run(cells, c, end - 1, kind, kind_spans, loose);
    }
    c = end;
  }
  std::vector<Segment> marker_spans = marker_layer(cells, loose);
  std::vector<Segment> overwritten = marker_spans;
  if (opening) overwritten.push_back(opening->segment);
  add_clearing(track, overwritten, kind_spans);
  std::sort(kind_spans.begin(), kind_spans.end(),
            [](const KindSpan& a, const KindSpan& b) { return a.segment.first < b.segment.first; });

  MountainWriter writer(upper);
  if (opening) writer.add(opening->segment, opening->kind, false);
  for (const Segment& s : marker_spans) writer.add(s, kMarkerLayerKind, true);
  for (const KindSpan& k : kind_spans) writer.add(k.segment, k.kind, false);
  return writer.take();
}

}  // namespace sb::decompiler
