#pragma once
// `memorizza_dati`: reads the line description, then the train description,
// into the scenario model, deleting each once read.

#include <cstdint>

#include "model/model.h"
#include "platform/folder.h"

namespace sb {

/// Working values the line half leaves for the train half.
struct LineHandover {
  std::int32_t board_slot = kFirstBoardEntry;  ///< header entry the next indication board would take
};

/// The line half. Returns false when the parse stops here (the train half does
/// not run); a position beyond the track only ends the line's body and returns true.
/// Throws ReadFailure on a run-time failure.
bool parse_line_description(ScenarioModel& model, Folder& folder, LineHandover& handover);

/// The train half, run after the line half. Throws ReadFailure on a run-time failure.
void parse_train_description(ScenarioModel& model, Folder& folder, const LineHandover& handover);

/// Both halves, with the failure handler: a run-time failure closes the files,
/// deletes each description that still exists and records code 25.
void memorizza_dati(ScenarioModel& model, Folder& folder);

/// Records a fault: code, and where in the descriptions it arose.
inline void record_fault(ScenarioModel& model, int code, FaultSource source) {
  model.error_code = code;
  model.fault_source = source;
}
inline void record_fault_at(ScenarioModel& model, int code, std::int64_t position, FaultSource source) {
  record_fault(model, code, source);
  model.error_position = static_cast<std::int32_t>(position);
}

}  // namespace sb
