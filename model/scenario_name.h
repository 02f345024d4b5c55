#pragma once
// The rule every line name and train number keeps, in every mode: they form
// file names, so they must stay one harmless part of a path.

#include <optional>
#include <string>
#include <string_view>

namespace sb {

/// 1 to 64 letters, digits, "_", "-" or ".", not starting with "." and
/// without "..".
bool is_scenario_name(std::string_view text);

/// Why `text` cannot be the `what` ("line name", "train number"): one line
/// quoting it with its control characters escaped; nothing when it can.
std::optional<std::string> scenario_name_fault(std::string_view what, std::string_view text);

}  // namespace sb
