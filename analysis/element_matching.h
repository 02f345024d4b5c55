#pragma once
// Pairs the elements of one kind in two scenarios and names what changed:
// stations by name, then by position; other elements by position, then an
// element that kept its values but not its place counts as moved.

#include <vector>

#include "analysis/scenario_difference.h"
#include "analysis/scenario_elements.h"

namespace sb {

/// How two lists of one kind of element are paired.
enum class Pairing {
  kByPosition,      ///< same position; then same values at the nearest other position (moved)
  kByNameThenPlace  ///< same name, in order; then same position
};

/// The differences between `a` and `b`, appended to `out` in no particular order.
void compare_elements(const std::vector<ScenarioElement>& a, const std::vector<ScenarioElement>& b, Pairing pairing,
                      std::vector<ScenarioDifference>& out);

}  // namespace sb
