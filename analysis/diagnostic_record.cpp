/*
 * Answers which name and bytes belong to each description, cuts one line out of a text by counting
 * line ends, words counts, and tallies the errors a build recorded itself.
 */
#include "analysis/diagnostic_record.h"

namespace sb {

std::optional<std::string> DescriptionTexts::name(DescriptionFile file) const {
  if (file == DescriptionFile::kLine) return line_file;
  if (file == DescriptionFile::kTrain) return train_file;
  return std::nullopt;
}

std::string_view DescriptionTexts::text(DescriptionFile file) const {
  if (file == DescriptionFile::kLine) return line_text;
  if (file == DescriptionFile::kTrain) return train_text;
  return {};
}

std::string_view line_of(std::string_view text, int line) {
  std::size_t start = 0;
  for (int n = 1; n < line; ++n) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return {};
    // A CR directly followed by LF is one line end, while a lone CR or a lone LF each count alone,
    // so "a\r\nb\rc" has the lines a, b and c.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  if (start > text.size()) return {};
  const std::size_t end = text.find_first_of("\r\n", start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string counted(int n, const std::string& what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

int recorded_errors(const CheckReport& report) {
  int n = 0;
  // Warnings that the check raised to errors carry loses_content and stay out of this count.
  for (const Diagnostic& d : report.diagnostics) n += d.severity == Severity::kError && !d.loses_content;
  return n;
}

}  // namespace sb
