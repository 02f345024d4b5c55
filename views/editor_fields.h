#pragma once
// A description as an editor shows it: the fields of one line, with their
// columns, read by the compiler's own field reader, and the section a line
// of the line description stands in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/field_reader.h"
#include "model/model.h"

namespace sb {

/// One comma-separated field of a line: its text and columns (1-based bytes,
/// `end_column` one past its last character, trailing blanks left out).
struct LineField {
  std::string text;
  int column = 0;
  int end_column = 0;
};

/// The fields of one line, as the field reader reads them as texts.
std::vector<LineField> fields_of_line(std::string_view line);

/// The field a column falls in or just after (a cursor at the end of a field
/// is on it); -1 for none.
int field_at(const std::vector<LineField>& fields, int column);

/// The lines of a text without their line ends (CR LF, LF or CR), as the
/// field reader counts them; a text that ends with a line end has no empty
/// line after it.
std::vector<std::string_view> lines_of(std::string_view text);

/// The whole number a field holds (blanks around it, an optional sign), or nothing.
std::optional<std::int64_t> number_in(std::string_view field);

/// Metres as kilometres with three decimals: "km 22.650", "km -0.300".
std::string km_text(std::int64_t metres);

/// Where a line stands in a line description.
enum class LineSection : std::uint8_t {
  kBeforeGeneral,  ///< before [generale]: nothing is read
  kGeneral,        ///< from [generale] to the next section line
  kBody,
};

/// The section of each line of a line description (index 0 is line 1).
std::vector<LineSection> line_sections(std::string_view text);

/// True when a first field opens a section ("[curve]"), as opposed to a keyword or comment.
bool is_section_line(std::string_view first_field);

}  // namespace sb
