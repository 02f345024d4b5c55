#pragma once
// The train card handed to the driver: header box, class and mass boxes, and the timetable of train 1536 from Firenze
// to Bologna. The text is fixed: only its file name follows the scenario identity.

#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "source/fixed_text.h"

namespace sb {

/// The 53 lines of the card, closed by the end marker.
TextLines train_card_content();

/// Writes the text as `identity.train_card_file()`, replacing any older file of that name.
void dati_scheda(Folder& folder, const ScenarioIdentity& identity);

}  // namespace sb
