#pragma once
// What an editor shows when the pointer rests on a description: on a
// keyword, what it means and its values; on a position, its km, its cell and
// what the compiled track holds there; on a station line, its entry, area
// and time.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/provenance.h"
#include "model/model.h"

namespace sb {

/// A hover text (Markdown) and the columns of the field it is about (1-based bytes).
struct HoverText {
  std::string markdown;
  int column = 0;
  int end_column = 0;
};

/// The hover at line `line`, byte column `column` (both 1-based) of a
/// description, from the build of its pair (`model` and its provenance; a
/// build that left no track only gives the keyword texts).
std::optional<HoverText> describe_at(std::string_view text, DescriptionFile file, int line, int column,
                                     const ScenarioModel& model, const Provenance& provenance);

/// One cell as `inspect` decodes it: its object in the author's values (sx,
/// s1, … for a signal) or, for a cell no description line writes alone, its
/// payload words, time and mark; then its gradient, speed limit, adhesion and
/// mountain kind. `header`: the profile beside the track, if any.
std::string cell_summary(const std::vector<TrackCell>& track, const ScenarioHeader* header, std::int64_t cell);

}  // namespace sb
