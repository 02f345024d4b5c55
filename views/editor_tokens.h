#pragma once
// The words of a description by kind, for an editor to colour them without a
// grammar of its own: keywords and section lines, numbers, names and texts,
// comments. Read by the compiler's own field reader.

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

/// Every word of a description, in order of line and column. Lines before
/// `[generale]`, which nothing reads, are comments whole.
std::vector<EditorToken> editor_tokens(std::string_view text, DescriptionFile file);

}  // namespace sb
