#include "compiler/fault_analysis.h"

#include "compiler/cell_occupant.h"
#include "model/error_catalogue.h"

namespace sb {
namespace {

/// The groups of approach points before a slowdown start: the nearest of each
/// group's three candidate cells lies this many cells before the start.
constexpr int kApproachGroups[] = {5, 11, 18};
/// How far back from a walk's cell the slowdown it belongs to may lie (cells).
constexpr std::int64_t kWalkReach = 20000;
/// How far after cell 1 a slowdown whose points reach cell 1 may start.
constexpr std::int64_t kStampReach = 44;

SourceLine object_source(const Provenance* provenance, std::int64_t cell) {
  return provenance != nullptr ? provenance->of(cell, CellPart::kObject) : SourceLine{};
}

bool taken(const ScenarioModel& m, std::int64_t cell) { return m.in_track(cell) && !is_free(m.cell(cell)); }

bool placed_by_post_pass(const Provenance* provenance, std::int64_t cell) {
  return object_source(provenance, cell).origin == SourceLine::Origin::kPostPass;
}

/// The last cell at or before `from` holding an object of `type`, -1: none.
std::int64_t last_of_type(const ScenarioModel& m, std::int64_t from, std::uint8_t type, std::int64_t reach) {
  for (std::int64_t c = std::min<std::int64_t>(from, m.track_upper); c >= 0 && c >= from - reach; --c) {
    if (m.cell(c).type == type) return c;
  }
  return -1;
}

void add_taken(FaultAnalysis& a, const ScenarioModel& m, std::initializer_list<std::int64_t> cells) {
  for (std::int64_t c : cells) {
    if (taken(m, c)) a.taken_cells.push_back(c);
  }
}

FaultAnalysis post_pass_fault(const ScenarioModel& m, const Provenance* provenance) {
  FaultAnalysis a;
  const std::int64_t cell = m.error_position / kCellLength;
  if (!m.in_track(cell)) return a;
  switch (m.error_code) {
    case kWarningLookBackBlocked:
      a.subject_cell = cell;
      add_taken(a, m, {cell - 1, cell - 2});
      break;
    case kApproachGroupBlocked:
      a.subject_cell = cell;
      // A blocked group is one whose three cells got no point of the post-pass.
      for (int nearest : kApproachGroups) {
        const std::int64_t first = cell - nearest;
        if (placed_by_post_pass(provenance, first) || placed_by_post_pass(provenance, first - 1) ||
            placed_by_post_pass(provenance, first - 2)) {
          continue;
        }
        a.taken_cells.clear();
        add_taken(a, m, {first, first - 1, first - 2});
      }
      break;
    default:  // the repeat walk or the exit point of a slow slowdown
      a.subject_cell = last_of_type(m, cell, kSlowdownStart, kWalkReach);
      if (m.fault_source.cause != kCauseNoSlowdownEnd) add_taken(a, m, {cell - 1, cell, cell + 1});
      break;
  }
  if (a.subject_cell >= 0) a.element = element_of(object_source(provenance, a.subject_cell));
  return a;
}

}  // namespace

FaultElement element_of(SourceLine source) {
  FaultElement e;
  e.file = file_of(source);
  if (e.file == DescriptionFile::kNone) return e;
  e.first_line = source.line;
  e.last_line = source.line;
  return e;
}

FaultAnalysis analyse_fault(const ScenarioModel& model, const Provenance* provenance) {
  const int code = model.error_code;
  if (code == kWarningLookBackBlocked || code == kApproachGroupBlocked || code == kRepeatWalkBlocked) {
    return post_pass_fault(model, provenance);
  }
  FaultAnalysis a;
  a.element = model.fault_source.element;
  if (model.fault_source.cell >= 0) a.taken_cells.push_back(model.fault_source.cell);
  return a;
}

FaultAnalysis analyse_stamp_fault(const ScenarioModel& model, const Provenance* provenance) {
  FaultAnalysis a;
  if (!model.in_track(1)) return a;
  a.taken_cells.push_back(1);
  const SourceLine source = object_source(provenance, 1);
  if (source.origin != SourceLine::Origin::kPostPass) {
    a.element = element_of(source);
    return a;
  }
  // A point the post-pass added for a slowdown near the start: the slowdown.
  for (std::int64_t c = 2; c <= kStampReach && model.in_track(c); ++c) {
    const std::uint8_t type = model.cell(c).type;
    if (type == kSlowdownStart || type == kSlowdownWarning) {
      a.subject_cell = c;
      a.element = element_of(object_source(provenance, c));
      break;
    }
  }
  return a;
}

}  // namespace sb
