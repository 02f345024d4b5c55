/*
 * Records which source line last changed each part of a track cell and each header entry, and
 * looks up route-plan curves by metre. A watch snapshots the model before one line acts; its
 * credit then compares the snapshot with the model and sets provenance for every changed part. The
 * watch must be built before the placement runs and credited after it.
 */
#include "compiler/provenance.h"

#include <algorithm>

namespace sb {
namespace {

// Compares only the fields of the object part; CellWatch::credit compares the mark and mountain
// kind separately.
bool same_object(const TrackCell& a, const TrackCell& b) {
  return a.type == b.type && a.word1 == b.word1 && a.word2 == b.word2 && a.word3 == b.word3 && a.word4 == b.word4 &&
         a.signal_time == b.signal_time;
}

}  // namespace

SourceLine Provenance::of(std::int64_t cell, CellPart part) const {
  if (cell < 0 || cell >= static_cast<std::int64_t>(cells.size())) return {};
  return cells[static_cast<std::size_t>(cell)][static_cast<std::size_t>(part)];
}

void Provenance::set(std::int64_t cell, CellPart part, SourceLine source) {
  if (cell < 0) return;
  const auto index = static_cast<std::size_t>(cell);
  // The table grows on demand; new cells hold the default SourceLine, which is none.
  if (index >= cells.size()) cells.resize(index + 1);
  cells[index][static_cast<std::size_t>(part)] = source;
}

SourceLine Provenance::curve_at(std::int64_t metre) const {
  // Curves are drawn in increasing order of metres.
  auto it = std::upper_bound(curves.begin(), curves.end(), metre,
                             [](std::int64_t m, const RouteStretch& s) { return m < s.from; });
  // upper_bound finds the first curve starting after metre, so the one before it starts at or
  // before metre. It covers metre only if metre is within its end: with curves 10 to 20 and 30 to
  // 40, metre 25 lands on 10 to 20 and gets none.
  if (it == curves.begin()) return {};
  --it;
  return metre <= it->to ? it->source : SourceLine{};
}

CellWatch::CellWatch(const ScenarioModel& model, std::int64_t first, std::int64_t last) {
  if (!model.has_track()) return;
  // Both bounds are clamped into the track; a range wholly outside it leaves before_ empty, so
  // credit does nothing.
  first_ = std::max<std::int64_t>(first, 0);
  last = std::min<std::int64_t>(last, model.track_upper);
  if (last < first_) return;
  before_.assign(model.track.begin() + first_, model.track.begin() + last + 1);
}

void CellWatch::credit(const ScenarioModel& model, Provenance& provenance, SourceLine source) const {
  for (std::size_t i = 0; i < before_.size(); ++i) {
    const std::int64_t c = first_ + static_cast<std::int64_t>(i);
    const TrackCell& was = before_[i];
    const TrackCell& now = model.cell(c);
    if (!same_object(was, now)) provenance.set(c, CellPart::kObject, source);
    if (was.approach_mark != now.approach_mark) provenance.set(c, CellPart::kMark, source);
    if (was.mountain_kind != now.mountain_kind) provenance.set(c, CellPart::kMountain, source);
  }
}

SettingsWatch::SettingsWatch(const ScenarioModel& model) {
  // Copies the entries from kProgressiveThree to the end, which is exactly before_'s size.
  std::copy(model.header.begin() + kProgressiveThree, model.header.end(), before_.begin());
}

void SettingsWatch::credit(const ScenarioModel& model, Provenance& provenance, SourceLine source) const {
  for (std::size_t i = 0; i < before_.size(); ++i) {
    const std::size_t entry = kProgressiveThree + i;
    if (model.header[entry] != before_[i]) provenance.entries[entry] = source;
  }
}

void credit_post_pass(const std::vector<TrackCell>& before, const ScenarioModel& model, Provenance& provenance) {
  const SourceLine post_pass{SourceLine::Origin::kPostPass, 0};
  for (std::size_t c = 0; c < before.size() && c < model.track.size(); ++c) {
    if (before[c].type != model.track[c].type)
      provenance.set(static_cast<std::int64_t>(c), CellPart::kObject, post_pass);
  }
}

}  // namespace sb
