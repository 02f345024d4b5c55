#pragma once
// Texts in the descriptions and the scenario files are Windows-1252 bytes;
// JSON and SVG want UTF-8.

#include <optional>
#include <string>
#include <string_view>

namespace sb {

/// The UTF-8 form of a Windows-1252 text. The five bytes the code page leaves
/// undefined (81, 8D, 8F, 90, 9D) become the control characters of the same
/// number, so no byte is lost and the result is always valid UTF-8.
std::string windows1252_to_utf8(std::string_view text);

/// The Windows-1252 form of a UTF-8 text (the inverse of the above), or
/// nothing when the text is not valid UTF-8 or holds a character the code
/// page lacks.
std::optional<std::string> utf8_to_windows1252(std::string_view text);

/// Lower-cases Windows-1252 text, as a keyword test that ignores letter case sees it.
std::string lower_cp1252(std::string_view text);

}  // namespace sb
