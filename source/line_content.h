#pragma once
// The line description of the scenario this program carries: route length,
// curves, gradients, mountain spans and boards of the Firenze-Bologna line.

#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "source/fixed_text.h"

namespace sb {

/// The 188 lines of the line description, closed by the end marker.
TextLines line_content();

/// Writes the line description as `identity.line_description_file()`,
/// replacing any older file of that name.
void dati_linea(Folder& folder, const ScenarioIdentity& identity);

}  // namespace sb
