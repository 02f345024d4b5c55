#pragma once
// Names for what a track cell holds and for where a part of a build came
// from, in the words a diagnostic or a warning uses.

#include <string>

#include "compiler/provenance.h"
#include "model/model.h"

namespace sb {

/// "the station FIRENZE RIFREDI", "the signal", "the slowdown start", … for the
/// object in `cell` (texts as Windows-1252 bytes); empty for a free cell.
std::string occupant_name(const ScenarioModel& model, const TrackCell& cell);

/// "train file line 25", "line file line 12", "the signalling post-pass"; empty for none.
std::string source_name(SourceLine source);

/// The description file a source line belongs to.
DescriptionFile file_of(SourceLine source);

}  // namespace sb
