/*
 * Finds what the built-in errors page says of a code by scanning the page's lines for table rows,
 * which start with an anchor tag, and splitting a row into its cells. explain_code builds the
 * exact opening of the wanted row from the code's anchor, then takes the first row that starts
 * that way and has four cells. explained_codes walks the same rows and collects the text after
 * each anchor. plain_text cleans each cell, and code_help_link reuses the anchor, so the link and
 * the lookup name the same row.
 */
#include "model/code_explanation.h"

#include <cctype>

#include "model/errors_page.h"

namespace sb {
namespace {

// Every table row of the page begins with these bytes, and for_each_row picks rows out by this
// prefix alone.
constexpr std::string_view kRowStart = "| <a id=\"";

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Only spaces are removed, not tabs; an empty or all-space text gives an empty string.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

/// The anchor a row of the page opens with: "error-16" or "warning-w1".
std::string anchor_of(std::string_view code) {
  // A warning code is lowercased whole ("W1" gives "warning-w1"), while an error code is kept as
  // written ("16" gives "error-16").
  if (!code.empty() && (code[0] == 'W' || code[0] == 'w')) return "warning-" + lower(code);
  return "error-" + std::string(code);
}

/// The cells of one table row, without the row's own leading and trailing bars.
std::vector<std::string> cells_of(std::string_view row) {
  std::vector<std::string> cells;
  // Text before the first bar and after the last bar is dropped, so "| a | b |" gives {"a", "b"};
  // a bar inside a cell splits it.
  std::size_t start = row.find('|');
  while (start != std::string_view::npos) {
    const std::size_t end = row.find('|', start + 1);
    if (end == std::string_view::npos) break;
    cells.push_back(trimmed(row.substr(start + 1, end - start - 1)));
    start = end;
  }
  return cells;
}

/// Each line of the page that opens a row of the tables.
template <typename Visit>
void for_each_row(Visit visit) {
  const std::string_view page = errors_page();
  std::size_t at = 0;
  while (at < page.size()) {
    std::size_t end = page.find('\n', at);
    if (end == std::string_view::npos) end = page.size();
    std::string_view line = page.substr(at, end - at);
    // Dropping a carriage return lets lines ending in CRLF match the row prefix.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, kRowStart.size()) == kRowStart) visit(line);
    at = end + 1;
  }
}

/// "16" from `| <a id="error-16"></a>16 | …`.
std::string code_of_row(std::string_view row) {
  const std::vector<std::string> cells = cells_of(row);
  if (cells.empty()) return {};
  // The first cell is the anchor tag followed by the code, so the trimmed text after "</a>" (4
  // characters) is the code; a cell without the tag gives an empty code.
  const auto close = cells[0].find("</a>");
  return close == std::string::npos ? std::string() : trimmed(cells[0].substr(close + 4));
}

}  // namespace

std::string plain_text(std::string_view markdown) {
  std::string out;
  for (std::size_t i = 0; i < markdown.size(); ++i) {
    const char c = markdown[i];
    // Only a pair of asterisks is dropped; a lone asterisk is copied.
    if (c == '*' && i + 1 < markdown.size() && markdown[i + 1] == '*') {
      ++i;
      continue;
    }
    if (c == '[') {
      const auto close = markdown.find("](", i);
      const auto end = close == std::string_view::npos ? close : markdown.find(')', close);
      // "[text](target)" becomes its text only when a later ")" exists and no other "[" comes
      // before the "]("; otherwise the bracket is copied as is. For example, "see [W1](#x)." gives
      // "see W1.".
      if (end != std::string_view::npos && markdown.find('[', i + 1) > close) {
        out += plain_text(markdown.substr(i + 1, close - i - 1));
        i = end;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::optional<CodeExplanation> explain_code(std::string_view code) {
  if (code.empty()) return std::nullopt;
  const std::string anchor = anchor_of(code);
  const std::string opening = std::string(kRowStart) + anchor + "\"></a>";
  std::optional<CodeExplanation> found;
  for_each_row([&](std::string_view row) {
    // The opening ends with the anchor's closing quote, so "16" does not match a row for "160";
    // once a row is found, later rows are ignored.
    if (found || row.substr(0, opening.size()) != opening) return;
    const std::vector<std::string> cells = cells_of(row);
    // A matching row without exactly four cells is passed over, and the scan goes on to later
    // rows.
    if (cells.size() != 4) return;
    CodeExplanation e;
    // The code is taken as the page writes it, not as it was asked for.
    e.code = code_of_row(row);
    e.warning = anchor.rfind("warning-", 0) == 0;
    e.meaning = plain_text(cells[1]);
    e.second = plain_text(cells[2]);
    e.how_to_fix = plain_text(cells[3]);
    e.anchor = anchor;
    found = std::move(e);
  });
  return found;
}

std::vector<std::string> explained_codes() {
  std::vector<std::string> codes;
  for_each_row([&](std::string_view row) {
    const std::string code = code_of_row(row);
    if (!code.empty()) codes.push_back(code);
  });
  return codes;
}

// No check is made that the page has this row; an empty code gives "docs/errors.md#error-".
std::string code_help_link(std::string_view code) { return "docs/errors.md#" + anchor_of(code); }

}  // namespace sb
