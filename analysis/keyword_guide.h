#pragma once
// The keywords of the two descriptions as docs/formats.md explains them: what
// each means, its values by name, an example line, and how a position value
// becomes a cell. One table serves the editor's hover and completion, and a
// test holds it to the guide.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace sb {

/// How a position value of a line becomes a cell.
enum class CellRule : std::uint8_t {
  kNone,
  kAt,      ///< p/50: profile points, abbattimento points, the start of a mountain span
  kAfter,   ///< p/50 + 1: signals, boards, the start of a slowdown
  kBefore,  ///< p/50 − 1: the end of a mountain span, its last cell
};

/// One value of a keyword line.
struct ValueGuide {
  std::string_view name;     ///< as docs/formats.md names it ("posizione", "vas")
  std::string_view meaning;  ///< a few words
  CellRule cell = CellRule::kNone;
};

struct KeywordGuide {
  std::string_view keyword;  ///< as written in docs/formats.md ("segnale", "lunghezza percorso")
  DescriptionFile file = DescriptionFile::kNone;
  bool general = false;                 ///< line description: recognised in the general section only
  bool lower_case = false;              ///< recognised only when written in lower case
  std::vector<std::string_view> words;  ///< what a keyword field must contain, lower case
  std::string_view title;               ///< "a signal"
  std::string_view meaning;             ///< a sentence of docs/formats.md
  std::string_view example;             ///< the example line of docs/formats.md
  /// The keyword as a snippet inserts it (may hold choices) and how many
  /// placeholders it uses.
  std::string_view snippet_head;
  int head_placeholders = 0;
  std::vector<ValueGuide> values;
  bool blank_separated = false;  ///< values may be separated by blanks (orologio)
};

/// Every keyword of both descriptions, line description first.
const std::vector<KeywordGuide>& keyword_guides();

/// The keyword a keyword field of `file` is read as, by the reader's rule
/// (the field contains the keyword, letter case ignored); nothing for a
/// comment or a field that holds no keyword.
const KeywordGuide* keyword_of_field(std::string_view field, DescriptionFile file);

/// The snippet that completion inserts: the keyword and a placeholder per value,
/// named as the guide names them.
std::string keyword_snippet(const KeywordGuide& guide);

/// The Markdown an editor shows for a keyword: title, fields, meaning, example.
std::string keyword_markdown(const KeywordGuide& guide);

}  // namespace sb
