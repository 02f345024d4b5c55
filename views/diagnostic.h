#pragma once
// A diagnostic as a terminal shows it: the headline in the usual compiler
// form, the line quoted with a caret under the field at fault, the notes and
// the help.

#include <string>

#include "analysis/diagnostic_record.h"

namespace sb {

/// "FILE:LINE:COLUMN: error N: message [scenario_builder explain N]": the
/// first line of a diagnostic in the usual compiler form (as much of the place
/// as is known). With `colour`, the terminal's colour codes mark the place,
/// the kind and the code; without, the text is plain.
std::string diagnostic_headline(const Diagnostic& d, bool colour = false);

/// The whole diagnostic for a terminal: the headline, the line quoted with a
/// caret under the field at fault, then its notes and its help, one per line;
/// with `colour`, coloured as compilers do (the text is the same without the codes).
std::string format_diagnostic(const Diagnostic& d, bool colour = false);

/// The notes and the help of a diagnostic, one "note: " or "help: " line each.
std::string format_notes(const Diagnostic& d, bool colour = false);

/// "warning: error N: ...": the fault of a build that still wrote its files.
std::string format_warning(const Diagnostic& d);

/// Where the guide explains a code.
std::string error_help_anchor(int code);

}  // namespace sb
