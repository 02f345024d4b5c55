/*
 * Produces colour tokens for a range of lines. A line before `[generale]` becomes one comment
 * token over its non-blank text. Other lines go through the field reader: a section line is one
 * keyword, and a line with a known keyword gives that keyword plus a number or name token for each
 * later field. A line without a keyword is a comment only when its first field holds a hyphen. The
 * total is capped at kMostTokens.
 */
#include "views/editor_tokens.h"

#include <algorithm>

#include "analysis/keyword_guide.h"
#include "views/editor_fields.h"

namespace sb {
namespace {

/// The tokens of one line that the reader reads.
void tokens_of_line(std::vector<EditorToken>& tokens, int line, std::string_view text, DescriptionFile file) {
  const std::vector<LineField> fields = fields_of_line(text);
  if (fields.empty()) return;
  const LineField& first = fields.front();
  const auto add = [&](const LineField& f, TokenKind kind) {
    // Empty fields, where end_column equals column, give no token.
    if (f.end_column > f.column) tokens.push_back({line, f.column, f.end_column, kind});
  };
  if (is_section_line(first.text)) {
    add(first, TokenKind::kKeyword);
    return;
  }
  const KeywordGuide* guide = keyword_of_field(first.text, file);
  if (guide == nullptr) {
    // A field with a hyphen is a comment; one without a keyword is passed over by the reader.
    if (first.text.find('-') != std::string::npos) add(first, TokenKind::kComment);
    return;
  }
  add(first, TokenKind::kKeyword);
  for (std::size_t i = 1; i < fields.size(); ++i) {
    add(fields[i], number_in(fields[i].text) ? TokenKind::kNumber : TokenKind::kName);
  }
}

}  // namespace

const std::vector<std::string_view>& token_kind_names() {
  // The names follow TokenKind's order, so a kind's value is its index here; kName is named
  // "string".
  static const std::vector<std::string_view> names = {"keyword", "number", "string", "comment"};
  return names;
}

std::vector<EditorToken> editor_tokens(std::string_view text, DescriptionFile file, int first_line, int last_line) {
  std::vector<EditorToken> tokens;
  const std::vector<std::string_view> lines = lines_of(text);
  const std::vector<LineSection> sections = line_sections(text);
  // A last_line below 0 counts as 0, and the range is clamped to the lines the text has.
  const std::size_t end = std::min(lines.size(), static_cast<std::size_t>(std::max(last_line, 0)));
  for (std::size_t i = static_cast<std::size_t>(std::max(first_line, 1) - 1); i < end; ++i) {
    // The cap is checked before each line. Once it is reached, the list is cut to exactly
    // kMostTokens and the rest of the range is skipped.
    if (tokens.size() >= kMostTokens) {
      tokens.resize(kMostTokens);
      break;
    }
    const int line = static_cast<int>(i + 1);
    const std::string_view shown = lines[i];
    const bool unread = i < sections.size() && sections[i] == LineSection::kBeforeGeneral;
    if (unread) {
      const std::size_t start = shown.find_first_not_of(" \t");
      if (start != std::string_view::npos) {
        const std::size_t end = shown.find_last_not_of(" \t") + 1;
        // Columns are 1-based and end one past the last non-blank, so "  abc " gives column 3 to
        // 6.
        tokens.push_back({line, static_cast<int>(start) + 1, static_cast<int>(end) + 1, TokenKind::kComment});
      }
      continue;
    }
    tokens_of_line(tokens, line, shown, file);
  }
  return tokens;
}

}  // namespace sb
