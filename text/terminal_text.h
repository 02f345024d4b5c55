#pragma once
// Text shown on a terminal: the control characters a file may hold are shown
// as escapes, so that a name in a file cannot move the cursor, retitle the
// window or clear the screen of whoever looks at it.

#include <string>
#include <string_view>

namespace sb {

/// The UTF-8 text with every C0 control character (tab and line feed too),
/// DEL and every C1 control character written as "\xNN", NN the character's
/// number in two hexadecimal digits. Everything else is kept as it is.
std::string escape_controls(std::string_view utf8);

}  // namespace sb
