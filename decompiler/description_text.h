#pragma once
// The two description texts, laid out as the embedded descriptions are:
// section lines, one keyword line each, the same column widths; before
// "[generale]" a short preamble, which the parsers pass over.

#include <string>

#include "decompiler/description.h"
#include "model/scenario_identity.h"

namespace sb::decompiler {

/// The line description, Windows-1252 text with CR LF line ends.
std::string line_text(const Description& d, const ScenarioIdentity& identity);

/// The train description.
std::string train_text(const Description& d, const ScenarioIdentity& identity);

/// A text value as one field: as it stands, or quoted when it holds a comma,
/// a line end or leading blanks. Refuses a text no field can hold.
std::string text_field(const std::string& text, const char* what);

}  // namespace sb::decompiler
