#pragma once
// The slowdown order form (Modulo M. 3) handed to the driver of train 1536.
// The text is fixed: only its file name follows the scenario identity.

#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "source/fixed_text.h"

namespace sb {

/// The 46 lines of the form, closed by the end marker.
TextLines slowdown_order_content();

/// Writes the text as `identity.slowdown_order_file()`, replacing any older file of that name.
void dati_rallentamenti(Folder& folder, const ScenarioIdentity& identity);

}  // namespace sb
