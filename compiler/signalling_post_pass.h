#pragma once
// The signalling post-pass: abbattimento points before and inside slowdowns
// and before signals near them.

#include <cstdint>

#include "model/model.h"

namespace sb {

/// Value of every abbattimento point the post-pass places, and the cap it puts
/// on an existing one.
inline constexpr std::int16_t kPostPassPointValue = 180;
/// Slowdowns at or above this speed (km/h) get no repeat walk and no exit point.
inline constexpr std::int16_t kRepeatWalkSpeedLimit = 110;

/// One forward sweep over cells 1 to U - 2.
void signalling_post_pass(ScenarioModel& model);

/// The four rules, each for the cell i that sets it off.
void warning_look_back(ScenarioModel& model, std::int64_t i);
void approach_points(ScenarioModel& model, std::int64_t i);
/// Returns the cell where the walk stopped: the slowdown end, or U.
std::int64_t repeat_walk(ScenarioModel& model, std::int64_t i);
void exit_point(ScenarioModel& model, std::int64_t k);

}  // namespace sb
