#pragma once
// What docs/errors.md says of each code and warning. The page is built into
// the program, so `explain` and the help line of a diagnostic use its words.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

/// One row of the page's tables of errors and warnings, as plain text.
struct CodeExplanation {
  std::string code;  ///< "16" or "W1"
  bool warning = false;
  std::string meaning;     ///< the Meaning column
  std::string second;      ///< "What the tool did" for an error, "Example" for a warning
  std::string how_to_fix;  ///< the How to fix column
  std::string anchor;      ///< "error-16", "warning-w1"
};

/// The page's row for `code` ("16", "W1"; the letter in either case), with
/// links reduced to their text; nothing when the page has no such row.
std::optional<CodeExplanation> explain_code(std::string_view code);

/// Every code the page's tables explain, in page order ("1", …, "W1", …).
std::vector<std::string> explained_codes();

/// The "docs/errors.md#…" link of a code or warning.
std::string code_help_link(std::string_view code);

/// Markdown of a table cell as plain text: links become their text, bold
/// markers go; code spans keep their backticks.
std::string plain_text(std::string_view markdown);

}  // namespace sb
