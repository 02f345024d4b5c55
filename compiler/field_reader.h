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
#include <vector>

#include "model/header.h"
#include "model/read_failure.h"
#include "text/windows1252.h"

namespace sb {

/// Where a field lies: the line it begins on and its columns there (1-based,
/// a byte per character; `end_column` one past its last character, trailing
/// blanks left out; a field that runs on to later lines ends with its first).
struct FieldSpan {
  int line = 0;
  int column = 0;
  int end_column = 0;

  bool operator==(const FieldSpan&) const = default;
};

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

  /// The fields read since the log was last cleared, in order: a parser
  /// clears it at each keyword, so that it holds the keyword and its values.
  const std::vector<FieldSpan>& log() const { return log_; }
  void clear_log() { log_.clear(); }

 private:
  std::int64_t read_number(std::int64_t min, std::int64_t max);
  void begin_field();
  std::string read_quoted();
  void consume_delimiter();
  void skip_blanks();
  bool at_line_end() const;
  void next_line(std::size_t start);
  /// The span of bytes begin to end of the field being read.
  FieldSpan span(std::size_t begin, std::size_t end) const;
  void logged(std::size_t begin, std::size_t end) { log_.push_back(span(begin, end)); }
  [[noreturn]] void fail(const std::string& what, int cause, std::size_t begin, std::size_t end) const;

  std::string_view bytes_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t line_start_ = 0;  ///< offset of the first byte of line `line_`
  int field_line_ = 0;
  std::size_t field_line_start_ = 0;
  std::size_t quoted_end_ = 0;  ///< just past the closing quote of the last quoted field
  std::vector<FieldSpan> log_;
};

/// `text` as a message quotes it: its first 40 bytes, then "..." when there
/// are more.
std::string field_excerpt(std::string_view text);

/// Blank as the descriptions know it: a space or a tab.
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

/// True when `text` contains `part`.
inline bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace sb
