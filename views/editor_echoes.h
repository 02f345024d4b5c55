#pragma once
// A fault in one description that a line of the other takes part in (a
// board placed on the cell of a signal) is shown on both: on its own line,
// and, echoed, on the other line, so that whoever edits that file sees it.

#include <vector>

#include "views/diagnostic.h"

namespace sb {

/// One diagnostic for each line of the other description that `d` names in
/// a note: on that whole line, of the same severity and code, saying what
/// the line does to the fault, with a note that points back at the fault.
/// None for a diagnostic of no file.
std::vector<Diagnostic> echoes_of(const Diagnostic& d);

}  // namespace sb
