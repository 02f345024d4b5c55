#pragma once
// The decompiler's own check: the texts are compiled in memory under the same
// identity, and the three files that result must equal the given ones byte for
// byte. A difference is named by its cell, header entry or grid point.

#include <optional>
#include <string>
#include <vector>

#include "format/binary_decoder.h"
#include "model/model.h"
#include "model/scenario_identity.h"

namespace sb::decompiler {

/// The files the texts must compile to.
struct ExpectedFiles {
  const Grid& grid;
  const ScenarioHeader& header;
  const std::vector<TrackCell>& track;
};

/// Nothing when the two texts compile to exactly `expected`; otherwise one
/// line naming the first difference and the kind of content it is in.
std::optional<std::string> compare_compiled(const std::string& line_text, const std::string& train_text,
                                            const ScenarioIdentity& identity, const ExpectedFiles& expected);

}  // namespace sb::decompiler
