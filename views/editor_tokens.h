#pragma once
// The words of a description by kind, for an editor to colour them without a
// grammar of its own: keywords and section lines, numbers, names and texts,
// comments. Read by the compiler's own field reader.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace sb {

/// Kinds of words, in the order an editor's legend lists them.
enum class TokenKind : std::uint8_t { kKeyword, kNumber, kName, kComment };

/// One word on one line: byte columns (1-based), `end_column` one past its last character.
struct EditorToken {
  int line = 0;
  int column = 0;
  int end_column = 0;
  TokenKind kind = TokenKind::kKeyword;
};

/// The legend's names of the kinds, as editors name token types.
const std::vector<std::string_view>& token_kind_names();

/// The words an answer holds at most: a description of a million lines would
/// make one of hundreds of megabytes; an editor asks for the lines in view.
inline constexpr std::size_t kMostTokens = 200000;

/// The words of lines `first_line` to `last_line` (1-based, inclusive) of a
/// description, in order of line and column, `kMostTokens` at most. Lines
/// before `[generale]`, which nothing reads, are comments whole.
std::vector<EditorToken> editor_tokens(std::string_view text, DescriptionFile file, int first_line = 1,
                                       int last_line = 1 << 30);

}  // namespace sb
