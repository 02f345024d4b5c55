#pragma once
// Recording a fault in the model: the parsers, the placements and the
// post-pass report what they refuse only this way.

#include <cstdint>

#include "model/model.h"

namespace sb {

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
