#pragma once
// The JSON form of diagnostics, for the code that builds JSON documents of its
// own around them (the check report, a server's answers); kept apart so that
// only that code pays for the JSON header.

#include <nlohmann/json.hpp>

#include "views/diagnostic.h"

namespace sb {

/// {"file", "line", "column", "end_column", "severity", "code", "message",
/// "position_m", "notes": [{"file", "line", "message"}], "help"}; what is not
/// known is null.
nlohmann::ordered_json diagnostic_json(const Diagnostic& d);

}  // namespace sb
