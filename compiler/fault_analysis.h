#pragma once
// What a recorded fault is about, beyond its code: the element of the
// descriptions it belongs to (what a check leaves out to look further) and the
// cells whose occupants stood in the way. The parsers name their element
// themselves; the faults of the post-pass and of the stamps are traced back
// here, through the provenance of the cells involved.

#include <cstdint>
#include <vector>

#include "compiler/provenance.h"
#include "model/model.h"

namespace sb {

struct FaultAnalysis {
  /// The element at fault; first_line 0 when no line of the descriptions is.
  FaultElement element;
  /// The cell of the signal or slowdown the post-pass worked for, -1: none.
  std::int64_t subject_cell = -1;
  /// Cells that were taken where the compiler needed a free one, in order.
  std::vector<std::int64_t> taken_cells;
};

/// The recorded fault of `model` (error code not 0).
FaultAnalysis analyse_fault(const ScenarioModel& model, const Provenance* provenance);

/// A stamp place taken (1250, 1251): what lies in cell 1.
FaultAnalysis analyse_stamp_fault(const ScenarioModel& model, const Provenance* provenance);

/// The element a source line of the provenance names; none for the post-pass.
FaultElement element_of(SourceLine source);

}  // namespace sb
