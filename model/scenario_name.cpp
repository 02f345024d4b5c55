/*
 * Checks that a line name or train number can stand as one part of a file path, and words the
 * refusal when it cannot.
 */
#include "model/scenario_name.h"

#include "text/terminal_text.h"

namespace sb {

bool is_scenario_name(std::string_view text) {
  // No allowed character is a path separator, so refusing a leading '.' and any '..' (as in
  // "a..b") keeps the name inside its folder.
  if (text.empty() || text.size() > 64 || text.front() == '.') return false;
  if (text.find("..") != std::string_view::npos) return false;
  for (char c : text) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> scenario_name_fault(std::string_view what, std::string_view text) {
  if (is_scenario_name(text)) return std::nullopt;
  // The text is escaped so that control characters in a refused name stay visible and keep the
  // message on one line.
  return std::string(what) + " '" + escape_controls(text) +
         "' must be 1 to 64 letters, digits, '_', '-' or '.', not starting with '.' nor holding '..'";
}

}  // namespace sb
