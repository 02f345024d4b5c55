#pragma once
// One difference between two scenarios, in their authors' terms: what the
// matching of elements finds and the comparison prints.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/scenario_elements.h"

namespace sb {

/// One value of an element before and after; nothing on the side that lacks it.
struct ValueChange {
  std::string name;
  std::optional<ElementValue> a;
  std::optional<ElementValue> b;
};

/// One difference between scenario A and scenario B.
struct ScenarioDifference {
  std::string element;                   ///< "setting", "curve", "gradient", "station", "signal", …
  std::string name;                      ///< a setting's or a station's name, a cell's number; may be empty
  std::string change;                    ///< "added", "removed", "changed", "moved", "renamed" or "retimed"
  std::optional<std::int64_t> position;  ///< metres along the route (A's, for a moved element)
  std::optional<std::int64_t> end;       ///< metres: the end of a range
  std::vector<ValueChange> values;       ///< for "added" and "removed", every value of the element
};

}  // namespace sb
