#include "views/diagnostic.h"

#include <algorithm>

#include "model/code_explanation.h"
#include "text/terminal_text.h"

namespace sb {
namespace {

/// A quoted line longer than this is shown as a window around the field.
constexpr std::size_t kWidestQuote = 200;
/// Characters the window shows before the field.
constexpr std::size_t kQuoteLead = 60;
constexpr std::string_view kEllipsis = "...";

/// A C0 or C1 control character, or DEL: shown as a space in a quoted line so
/// that the caret under it stays in its column.
bool is_control(std::string_view c) {
  const auto lead = static_cast<unsigned char>(c[0]);
  if (c.size() == 1) return lead < 0x20 || lead == 0x7f;
  return c.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(c[1]) < 0xA0;
}

/// The code points of a UTF-8 text, each as its bytes.
std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0)
      n = 4;
    else if (lead >= 0xE0)
      n = 3;
    else if (lead >= 0xC0)
      n = 2;
    n = std::min(n, text.size() - i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// The colours compilers use on a terminal: the kind of a diagnostic in bold
// red or yellow, its place in bold, the caret in green, notes in cyan.
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kRed = "\x1b[1;31m";
constexpr std::string_view kYellow = "\x1b[1;33m";
constexpr std::string_view kGreen = "\x1b[1;32m";
constexpr std::string_view kCyan = "\x1b[1;36m";
constexpr std::string_view kBlue = "\x1b[1;34m";
constexpr std::string_view kReset = "\x1b[0m";

/// `text` in `colour` when colours are on; as it is otherwise.
std::string paint(std::string_view colour, const std::string& text, bool colour_on) {
  if (!colour_on || text.empty()) return text;
  return std::string(colour) + text + std::string(kReset);
}

/// The quoted line and the caret line under it, with a gutter holding the line number.
std::string quote(const Diagnostic& d, bool colour) {
  const std::vector<std::string_view> chars = characters(d.source_line);
  const std::size_t column = static_cast<std::size_t>(std::max(1, d.column.value_or(1))) - 1;
  const std::size_t end = std::max<std::size_t>(static_cast<std::size_t>(d.end_column.value_or(0)) - 1, column + 1);
  std::size_t first = 0;
  std::size_t last = chars.size();
  if (chars.size() > kWidestQuote) {
    first = column > kQuoteLead ? column - kQuoteLead : 0;
    last = std::min(chars.size(), first + kWidestQuote);
  }
  std::string text(first > 0 ? kEllipsis : "");
  std::string marks(first > 0 ? std::string(kEllipsis.size(), ' ') : "");
  for (std::size_t i = first; i < last; ++i) {
    const bool tab = chars[i] == "\t";
    const bool control = is_control(chars[i]) && !tab;
    text += control ? std::string_view(" ") : chars[i];
    if (i < column) marks += tab ? '\t' : ' ';
  }
  if (last < chars.size()) text += kEllipsis;
  if (d.column) {
    const std::size_t shown_end = std::min(end, std::max(last, column + 1));
    marks += '^';
    if (shown_end > column + 1) marks += std::string(shown_end - column - 1, '~');
  }
  const std::string number = std::to_string(d.line.value_or(0));
  const std::string gutter(number.size() + 1, ' ');
  std::string out = paint(kBlue, " " + number + " |", colour) + " " + text + "\n";
  if (d.column) {
    // The blanks before the caret stay plain: a tab keeps its width.
    const std::size_t caret = marks.find('^');
    out += paint(kBlue, gutter + " |", colour) + " " + marks.substr(0, caret) +
           paint(kGreen, marks.substr(caret), colour) + "\n";
  }
  return out;
}

}  // namespace

std::string diagnostic_headline(const Diagnostic& d, bool colour) {
  std::string where;
  if (d.file) where = *d.file + ":";
  if (d.file && d.line) where += std::to_string(*d.line) + ":";
  if (d.file && d.line && d.column) where += std::to_string(*d.column) + ":";
  const bool error = d.severity == Severity::kError;
  const std::string kind = (error ? "error " : "warning ") + d.code + ":";
  // Names and messages quote the descriptions, which may hold control
  // characters meant for a terminal.
  std::string out = where.empty() ? "" : paint(kBold, escape_controls(where), colour) + " ";
  out += paint(error ? kRed : kYellow, escape_controls(kind), colour) + " ";
  // The author has the program, not our source tree: point to what explains the code.
  return out + escape_controls(d.message) + " [scenario_builder explain " + d.code + "]";
}

std::string format_diagnostic(const Diagnostic& d, bool colour) {
  std::string out = diagnostic_headline(d, colour) + "\n";
  if (d.line && !d.source_line.empty()) out += quote(d, colour);
  return out + format_notes(d, colour);
}

std::string format_notes(const Diagnostic& d, bool colour) {
  std::string out;
  for (const DiagnosticNote& note : d.notes) {
    out += paint(kCyan, "note:", colour) + " " + escape_controls(note.message) + "\n";
  }
  if (!d.help.empty()) out += paint(kGreen, "help:", colour) + " " + escape_controls(d.help) + "\n";
  return out;
}

std::string format_warning(const Diagnostic& d) {
  return "warning: error " + d.code + ": " + escape_controls(d.message);
}

std::string error_help_anchor(int code) { return code_help_link(std::to_string(code)); }

}  // namespace sb
