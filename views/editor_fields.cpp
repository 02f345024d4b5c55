/*
 * Splits description text into lines and fields for editor features, and answers small questions
 * about them: which field a column falls in, the integer a field holds, and which part of the
 * description each line belongs to. Field spans come from the FieldReader log, so columns agree
 * with what the reader reports elsewhere.
 */
#include "views/editor_fields.h"

#include <charconv>

#include "text/windows1252.h"

namespace sb {

std::vector<LineField> fields_of_line(std::string_view line) {
  std::vector<LineField> fields;
  FieldReader reader(line);
  try {
    while (!reader.at_end()) {
      std::string text = reader.read_text();
      // The log's last span belongs to the field just read; end_column is raised to at least
      // column, so an empty field still covers its start.
      const FieldSpan span = reader.log().back();
      fields.push_back({std::move(text), span.column, std::max(span.end_column, span.column)});
    }
  } catch (const ReadFailure&) {
    // A text field cannot fail; the fields read so far are what the line shows.
  }
  return fields;
}

int field_at(const std::vector<LineField>& fields, int column) {
  int found = -1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // There is no break: when spans overlap, the last matching field wins, and -1 means the column
    // lies outside every field.
    if (column >= fields[i].column && column <= fields[i].end_column) found = static_cast<int>(i);
  }
  return found;
}

std::optional<std::int64_t> number_in(std::string_view field) {
  while (!field.empty() && is_blank(field.front())) field.remove_prefix(1);
  while (!field.empty() && is_blank(field.back())) field.remove_suffix(1);
  // One leading '+' is dropped because from_chars accepts only '-'; example: " +42 " gives 42.
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // The whole trimmed field must be the number: "12a", an empty field or an out-of-range value
  // give nothing.
  if (field.empty() || error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
  return value;
}

std::string km_text(std::int64_t metres) {
  // The magnitude is negated in unsigned arithmetic, so even the most negative value does not
  // overflow.
  const std::uint64_t size = metres < 0 ? 0 - static_cast<std::uint64_t>(metres) : static_cast<std::uint64_t>(metres);
  const std::string rest = std::to_string(size % 1000);
  // The remainder is zero-padded to three digits: 7 gives "km 0.007" and -1500 gives "km -1.500".
  return "km " + std::string(metres < 0 ? "-" : "") + std::to_string(size / 1000) + "." +
         std::string(3 - rest.size(), '0') + rest;
}

bool is_section_line(std::string_view first_field) {
  const std::size_t start = first_field.find_first_not_of(" \t");
  // An empty or all-blank field is never a section line, and neither is one whose first non-blank
  // character is '-'.
  return start != std::string_view::npos && first_field[start] != '-' &&
         first_field.find('[') != std::string_view::npos && first_field.find(']') != std::string_view::npos;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF counts as one break and a lone CR or LF as one each; a break at the very end adds no
    // empty line. Example: a, CR LF, LF, b gives "a", "", "b".
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

std::vector<LineSection> line_sections(std::string_view text) {
  std::vector<LineSection> sections;
  LineSection now = LineSection::kBeforeGeneral;
  for (const std::string_view line : lines_of(text)) {
    const std::vector<LineField> fields = fields_of_line(line);
    const std::string first = fields.empty() ? std::string() : fields.front().text;
    // The state only moves forward. The line holding [generale], matched case-insensitively
    // anywhere in its first field, is already kGeneral, and the first later section line is itself
    // kBody.
    if (now == LineSection::kBeforeGeneral && lower_cp1252(first).find("[generale]") != std::string::npos) {
      now = LineSection::kGeneral;
    } else if (now == LineSection::kGeneral && is_section_line(first)) {
      now = LineSection::kBody;
    }
    // One entry for each line that lines_of gives, so indices match those lines.
    sections.push_back(now);
  }
  return sections;
}

}  // namespace sb
