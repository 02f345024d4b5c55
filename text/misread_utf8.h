#pragma once
// UTF-8 text that was read as Windows-1252 ("ðŸš‚" for a locomotive), as it
// happens when a description saved as UTF-8 is quoted by a check that takes
// every byte for a character of the code page.

#include <string>
#include <string_view>

namespace sb {

/// The text as it was typed: each run of non-ASCII characters whose
/// Windows-1252 bytes are valid UTF-8 is replaced by them; any other run
/// ("à" of a true Windows-1252 text) stays as it is.
std::string repair_misread_utf8(std::string_view text);

/// True when `bytes` is well-formed UTF-8 (no overlong form, no surrogate).
bool is_valid_utf8(std::string_view bytes);

}  // namespace sb
