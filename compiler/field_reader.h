#pragma once
// The field reader shared by the line and train description parsers.
//
// A description is a stream of fields separated by commas and line ends
// (CR LF, LF or CR). Blanks (space, tab) at the start of a field are skipped.
// A field that begins with a double quote runs to the next double quote.
// Number fields also end at a blank, and the blanks after them are skipped.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/header.h"
#include "model/read_failure.h"
#include "text/windows1252.h"

namespace sb {

/// Reads one description held in memory, field by field.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

  /// True when the read position is at the very end of the file.
  bool at_end() const { return pos_ >= bytes_.size(); }

  /// A text field: everything up to the comma or line end (trailing blanks kept),
  /// or the content of a quoted field.
  std::string read_text();
  /// A text field that goes into a header entry: one longer than kLongestText
  /// is a run-time failure.
  std::string read_stored_text();
  std::int32_t read_int32();
  std::int16_t read_int16();
  std::uint8_t read_uint8();

  /// Line on which the last field read began.
  int field_line() const { return field_line_; }

 private:
  std::int64_t read_number(std::int64_t min, std::int64_t max, const char* kind);
  void begin_field();
  std::string read_quoted();
  void consume_delimiter();
  void skip_blanks();
  bool at_line_end() const;
  [[noreturn]] void fail(const std::string& what) const;

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int line_ = 1;
  int field_line_ = 0;
};

/// Blank as the descriptions know it: a space or a tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

/// True when `text` contains `part`.
inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace sb
