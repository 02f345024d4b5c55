#pragma once
// The notes page: who drew the scenario and how faithful it is. Windows-1252 text.
// The text is fixed: only its file name follows the scenario identity.

#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "source/fixed_text.h"

namespace sb {

/// The 8 lines of the page, closed by the end marker.
TextLines notes_content();

/// Writes the text as `identity.notes_file()`, replacing any older file of that name.
void dati_note(Folder& folder, const ScenarioIdentity& identity);

}  // namespace sb
