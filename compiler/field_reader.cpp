/*
 * Reads the fields of a description held in memory, keeping the line and columns where each began
 * so that failures and the log can point at it. Every reader starts with begin_field, which fixes
 * the field's line before blanks are skipped. It ends with consume_delimiter, which passes one
 * comma or one line end and advances the line count. Text and number readers share read_quoted for
 * fields in double quotes; number readers then parse with parse_number and test the range, and
 * fail through fail with a ReadFailure carrying a cause and the field's span. Each field read
 * without failure is appended to the log.
 */
#include "compiler/field_reader.h"

#include <limits>

#include "model/error_catalogue.h"

namespace sb {
namespace {

// Digits stop being added once the magnitude reaches this, so a long digit string cannot overflow;
// the value kept stays above every range the readers below ask for.
constexpr std::int64_t kTooLarge = std::int64_t{1} << 40;

/// Parses a whole number field's content: optional sign, digits, blanks around.
/// Returns false when the content is anything else.
bool parse_number(std::string_view text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  std::size_t end = text.size();
  while (end > i && is_blank(text[end - 1])) --end;
  if (i == end) {
    value = 0;  // an empty field reads 0
    return true;
  }
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  // A sign with no digits after it, such as "-", is not a number.
  if (i == end) return false;
  std::int64_t v = 0;
  for (; i < end; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    if (v < kTooLarge) v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

std::string field_excerpt(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out(text.substr(0, kMax));
  if (text.size() > kMax) out += "...";
  return out;
}

// Throws for the bytes begin to end, with `cause` stored in the failure's source.
void FieldReader::fail(const std::string& what, int cause, std::size_t begin, std::size_t end) const {
  const FieldSpan at = span(begin, end);
  ReadFailure failure(what, at.line, at.column, at.end_column);
  failure.source().cause = cause;
  throw failure;
}

// Uses the field's line and line start saved by begin_field, not the current position, so a quoted
// field that ran on to later lines reports its first line. The end stops at the first line break
// and drops trailing blanks: "ab  " beginning 4 bytes into its line gives columns 5 to 7.
FieldSpan FieldReader::span(std::size_t begin, std::size_t end) const {
  std::size_t stop = begin;
  while (stop < end && bytes_[stop] != '\r' && bytes_[stop] != '\n') ++stop;
  while (stop > begin && is_blank(bytes_[stop - 1])) --stop;
  const int column = static_cast<int>(begin - field_line_start_) + 1;
  return {field_line_, column, column + static_cast<int>(stop - begin)};
}

void FieldReader::next_line(std::size_t start) {
  ++line_;
  line_start_ = start;
}

bool FieldReader::at_line_end() const { return !at_end() && (bytes_[pos_] == '\r' || bytes_[pos_] == '\n'); }

void FieldReader::skip_blanks() {
  while (!at_end() && is_blank(bytes_[pos_])) ++pos_;
}

// Passes one delimiter only: a comma, a CR LF pair, a lone CR or a lone LF, the last three
// starting a new line; any other byte is left for the next field.
void FieldReader::consume_delimiter() {
  if (at_end()) return;
  char c = bytes_[pos_];
  if (c == ',') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    if (!at_end() && bytes_[pos_] == '\n') ++pos_;
    next_line(pos_);
  } else if (c == '\n') {
    ++pos_;
    next_line(pos_);
  }
}

void FieldReader::begin_field() {
  field_line_ = line_;
  field_line_start_ = line_start_;
  // At the end of the file there is no field, so a wanted value fails with kCauseNoMoreFields at
  // an empty span.
  if (at_end()) fail("a value is wanted but the file has no more fields", kCauseNoMoreFields, pos_, pos_);
  // Blanks before the end still make a field: an empty one.
  skip_blanks();
}

std::string FieldReader::read_quoted() {
  ++pos_;  // opening quote
  std::string value;
  while (!at_end() && bytes_[pos_] != '"') {
    char c = bytes_[pos_++];
    // Line ends inside quotes stay in the value and are counted; a CR followed by LF counts once,
    // at the LF.
    if (c == '\n' || (c == '\r' && (at_end() || bytes_[pos_] != '\n'))) next_line(pos_);
    value += c;
  }
  // A quote never closed runs to the end of the file.
  if (!at_end()) ++pos_;  // closing quote
  quoted_end_ = pos_;
  // Whatever follows the closing quote up to the delimiter is dropped.
  while (!at_end() && bytes_[pos_] != ',' && !at_line_end()) ++pos_;
  consume_delimiter();
  return value;
}

std::string FieldReader::read_text() {
  begin_field();
  const std::size_t start = pos_;
  if (!at_end() && bytes_[pos_] == '"') {
    std::string value = read_quoted();
    logged(start, quoted_end_);
    return value;
  }
  while (!at_end() && bytes_[pos_] != ',' && !at_line_end()) ++pos_;
  std::string value(bytes_.substr(start, pos_ - start));
  logged(start, pos_);
  consume_delimiter();
  return value;
}

std::string FieldReader::read_stored_text() {
  std::string text = read_text();
  if (text.size() > kLongestText) {
    const FieldSpan at = log_.back();  // the text just read
    ReadFailure failure("a text of " + std::to_string(text.size()) +
                            " bytes does not fit a name or board text (at most " + std::to_string(kLongestText) + ")",
                        at.line, at.column, at.end_column);
    failure.source().cause = kCauseTextTooLong;
    throw failure;
  }
  return text;
}

std::int64_t FieldReader::read_number(std::int64_t min, std::int64_t max) {
  begin_field();
  const std::size_t start = pos_;
  std::size_t end = pos_;
  std::int64_t value = 0;
  if (!at_end() && bytes_[pos_] == '"') {
    std::string text = read_quoted();
    end = quoted_end_;
    if (!parse_number(text, value)) fail("expected a number, found '" + field_excerpt(text) + "'", kCauseNotANumber, start, end);
  } else {
    // Unquoted: an optional sign and digits, accepted only when a comma, a line end, the file end
    // or a blank follows. "12 34" gives 12 and leaves 34 as the next field; "12x" fails, quoting
    // the field up to its delimiter.
    if (!at_end() && (bytes_[pos_] == '+' || bytes_[pos_] == '-')) ++pos_;
    while (!at_end() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') ++pos_;
    end = pos_;
    skip_blanks();
    bool delimited = at_end() || bytes_[pos_] == ',' || at_line_end() || pos_ > end;
    if (!delimited || !parse_number(bytes_.substr(start, end - start), value)) {
      std::size_t stop = pos_;
      while (stop < bytes_.size() && bytes_[stop] != ',' && bytes_[stop] != '\r' && bytes_[stop] != '\n') ++stop;
      fail("expected a number, found '" + field_excerpt(bytes_.substr(start, stop - start)) + "'", kCauseNotANumber, start, stop);
    }
    // After trailing blanks the delimiter is passed only when one follows; otherwise the next
    // field begins here.
    if (!at_end() && (bytes_[pos_] == ',' || at_line_end())) consume_delimiter();
  }
  if (value < min || value > max) {
    // The range the value may take, not the width that holds it: authors think in values.
    fail(std::to_string(value) + " is outside " + std::to_string(min) + " to " + std::to_string(max),
         kCauseValueOutOfRange, start, end);
  }
  // Only a value that passed both tests is logged.
  logged(start, end);
  return value;
}

// The casts keep the value, since read_number has already held it to the type's range.
std::int32_t FieldReader::read_int32() {
  return static_cast<std::int32_t>(
      read_number(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::int16_t FieldReader::read_int16() { return static_cast<std::int16_t>(read_number(-32768, 32767)); }

std::uint8_t FieldReader::read_uint8() { return static_cast<std::uint8_t>(read_number(0, 255)); }

}  // namespace sb
