#pragma once
// The train description of the scenario this program carries: train 1536,
// its make-up, profiles, stations, slowdown and signals.

#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "source/fixed_text.h"

namespace sb {

/// The 89 lines of the train description, closed by the end marker.
TextLines train_content();

/// Writes the train description as `identity.train_description_file()`,
/// replacing any older file of that name.
void dati_treno(Folder& folder, const ScenarioIdentity& identity);

}  // namespace sb
