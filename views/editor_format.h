#pragma once
// The layout of a description as the embedded ones are written: the values
// of each run of lines of one keyword right-aligned in columns. Only the
// blanks the field reader passes over change, never a value or a line end;
// the language server also compiles before and after to be sure.

#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace sb {

/// A line (1-based) to be written anew, without its line end.
struct AlignedLine {
  int line = 0;
  std::string text;
};

/// The lines of the body of a description whose layout changes. Lines that
/// hold a quoted field, too few or too many values, or blank-separated values
/// (`orologio`), and the general settings, stay as written.
std::vector<AlignedLine> aligned_lines(std::string_view text, DescriptionFile file);

/// `text` with those lines replaced, every line end kept.
std::string with_lines(std::string_view text, const std::vector<AlignedLine>& lines);

}  // namespace sb
