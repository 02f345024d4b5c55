#include "views/editor_fields.h"

#include "text/windows1252.h"

namespace sb {

std::vector<LineField> fields_of_line(std::string_view line) {
  std::vector<LineField> fields;
  FieldReader reader(line);
  try {
    while (!reader.at_end()) {
      std::string text = reader.read_text();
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
    if (column >= fields[i].column && column <= fields[i].end_column) found = static_cast<int>(i);
  }
  return found;
}

bool is_section_line(std::string_view first_field) {
  const std::size_t start = first_field.find_first_not_of(" \t");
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
    if (now == LineSection::kBeforeGeneral && lower_cp1252(first).find("[generale]") != std::string::npos) {
      now = LineSection::kGeneral;
    } else if (now == LineSection::kGeneral && is_section_line(first)) {
      now = LineSection::kBody;
    }
    sections.push_back(now);
  }
  return sections;
}

}  // namespace sb
