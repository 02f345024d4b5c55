/*
 * Maps editor positions (lines and UTF-16 units) to byte offsets in UTF-8 text, and applies ranged
 * edits through them: apply_edit finds both ends with offset_of, which skips whole lines, then
 * steps characters sized by utf8_width.
 */
#include "lsp/lsp_text_edit.h"

#include <algorithm>
#include <utility>

namespace sb {
std::pair<int, std::size_t> utf8_width(unsigned char lead) {
  if (lead < 0x80) return {1, 1};
  if ((lead & 0xE0) == 0xC0) return {1, 2};
  if ((lead & 0xF0) == 0xE0) return {1, 3};
  // Four bytes encode a character outside the basic plane, which takes two UTF-16 units.
  if ((lead & 0xF8) == 0xF0) return {2, 4};
  return {1, 1};  // a stray byte counts as one unit
}

std::size_t offset_of(std::string_view text, EditorPosition position) {
  std::size_t at = 0;
  for (int line = 0; line < position.line; ++line) {
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) return text.size();
    at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  const std::size_t line_end = std::min(text.find_first_of("\r\n", at), text.size());
  for (int units = 0; at < line_end;) {
    const auto [width, length] = utf8_width(static_cast<unsigned char>(text[at]));
    // With 3 units counted, a four-byte character and a position at character 4 give 3 + 2 > 4, so
    // the loop stops at that character's start.
    if (units + width > position.character) break;
    units += width;
    at = std::min(line_end, at + length);
  }
  return at;
}

void apply_edit(std::string& text, EditorPosition start, EditorPosition end, std::string_view replacement) {
  std::size_t from = offset_of(text, start);
  std::size_t to = offset_of(text, end);
  if (to < from) std::swap(from, to);
  text.replace(from, to - from, replacement);
}

}  // namespace sb
