#pragma once
// Two decoded scenarios compared in their authors' terms: settings, curves,
// gradients, speed limits, adhesion and mountain kinds by range of positions,
// stations (moved, renamed, retimed, added, removed), signals, slowdowns,
// boards and abbattimento points. Whatever else differs is named by its cell,
// header entry or grid point, so that two scenarios are the same only when
// their files are.

#include <cstdint>
#include <string_view>
#include <vector>

#include "analysis/scenario_difference.h"
#include "analysis/scenario_elements.h"
#include "format/scenario_files.h"

namespace sb {

/// The differences, settings first, then in order along the line; empty when
/// the three files of both scenarios are the same.
std::vector<ScenarioDifference> compare_scenarios(const ScenarioFiles& a, const ScenarioFiles& b);

/// The unit a profile's values are given in (" per mille", " km/h"); empty
/// for other elements and profiles without one.
std::string_view profile_unit(std::string_view element);

}  // namespace sb
