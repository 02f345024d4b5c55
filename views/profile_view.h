#pragma once
// What a profile file holds: the line-wide settings, the stations, the
// indication-board texts, the format stamp and the competition code.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "analysis/profile_contents.h"
#include "format/binary_decoder.h"

namespace sb {

/// The position-weighted competition code that the identity held in entries
/// 85 and 86 calls for.
std::int32_t expected_weighted_code(const ScenarioHeader& header);

void print_profile(std::ostream& out, const std::string& path, const ScenarioHeader& header);

}  // namespace sb
