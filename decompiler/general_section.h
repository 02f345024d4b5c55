#pragma once
// The general section of the line description, from header entries 81 to 86:
// line length, kilometric progressives, backgrounds and signal repetition, and
// the line that ended the parse when it ended there.

#include <cstdint>
#include <set>

#include "decompiler/description.h"
#include "format/binary_decoder.h"

namespace sb::decompiler {

/// Fills the general section of `line`. `body_reached`: the parse left the
/// general section, so the progressives were ordered and no general line
/// ended the parse; otherwise one did, and this finds which.
void read_general_section(const ScenarioHeader& header, std::int64_t route_length, bool body_reached,
                          LineDescription& line, std::set<UnknownValue>& unknown);

/// Three triples, as written under "uno", "due" and "tre", that the compiler
/// orders into the stored entries 83, 82 and 81; the stored ones when none does.
std::array<std::array<std::int64_t, 3>, 3> written_progressives(const ScenarioHeader& header);

}  // namespace sb::decompiler
