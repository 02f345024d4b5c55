#pragma once
// Edits of a document as an editor sends them: a range of the editor's text
// (lines and UTF-16 code units, as the protocol counts them) and the text
// that replaces it.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace sb {

/// A place in an editor's text: a line (0-based; CR LF, LF and CR end one)
/// and the UTF-16 code units before it on that line.
struct EditorPosition {
  int line = 0;
  int character = 0;
};

/// The UTF-16 code units and the bytes of the UTF-8 sequence that starts
/// with `lead`; a stray byte counts as one of each.
std::pair<int, std::size_t> utf8_width(unsigned char lead);

/// The byte offset of `position` in the UTF-8 `text`. A line past the last
/// is the end of the text, a character past a line's end is that end, and a
/// place inside a character (half of a surrogate pair) is that character's start.
std::size_t offset_of(std::string_view text, EditorPosition position);

/// Replaces the range from `start` to `end` of `text` by `replacement`; a
/// range given backwards is taken from its earlier end.
void apply_edit(std::string& text, EditorPosition start, EditorPosition end, std::string_view replacement);

}  // namespace sb
