#pragma once
// Where an editor's "go to definition" leads from a position value: to the
// line that placed what occupies the cell that position takes.

#include <optional>
#include <string_view>

#include "compiler/provenance.h"
#include "model/model.h"

namespace sb {

/// The line that placed the object on the cell taken by the position value at
/// line `line`, byte column `column` (1-based) of a description, when another
/// line placed it; nothing on any other field, on a free cell, or when the
/// object is this line's own.
std::optional<SourceLine> occupant_line(std::string_view text, DescriptionFile file, int line, int column,
                                        const ScenarioModel& model, const Provenance& provenance);

}  // namespace sb
