#include "compiler/field_reader.h"

#include <limits>

namespace sb {
namespace {

constexpr std::int64_t kTooLarge = std::int64_t{1} << 40;

std::string shown(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out(text.substr(0, kMax));
  if (text.size() > kMax) out += "...";
  return out;
}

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

void FieldReader::fail(const std::string& what) const { throw ReadFailure(what, field_line_); }

bool FieldReader::at_line_end() const { return !at_end() && (bytes_[pos_] == '\r' || bytes_[pos_] == '\n'); }

void FieldReader::skip_blanks() {
  while (!at_end() && is_blank(bytes_[pos_])) ++pos_;
}

void FieldReader::consume_delimiter() {
  if (at_end()) return;
  char c = bytes_[pos_];
  if (c == ',') {
    ++pos_;
  } else if (c == '\r') {
    ++pos_;
    if (!at_end() && bytes_[pos_] == '\n') ++pos_;
    ++line_;
  } else if (c == '\n') {
    ++pos_;
    ++line_;
  }
}

void FieldReader::begin_field() {
  if (at_end()) {
    field_line_ = line_;
    fail("a value is wanted but the file has no more fields");
  }
  skip_blanks();
  field_line_ = line_;
}

std::string FieldReader::read_quoted() {
  ++pos_;  // opening quote
  std::string value;
  while (!at_end() && bytes_[pos_] != '"') {
    char c = bytes_[pos_++];
    if (c == '\n' || (c == '\r' && (at_end() || bytes_[pos_] != '\n'))) ++line_;
    value += c;
  }
  if (!at_end()) ++pos_;  // closing quote
  // Whatever follows the closing quote up to the delimiter is dropped.
  while (!at_end() && bytes_[pos_] != ',' && !at_line_end()) ++pos_;
  consume_delimiter();
  return value;
}

std::string FieldReader::read_text() {
  begin_field();
  if (!at_end() && bytes_[pos_] == '"') return read_quoted();
  std::size_t start = pos_;
  while (!at_end() && bytes_[pos_] != ',' && !at_line_end()) ++pos_;
  std::string value(bytes_.substr(start, pos_ - start));
  consume_delimiter();
  return value;
}

std::string FieldReader::read_stored_text() {
  std::string text = read_text();
  if (text.size() > kLongestText) {
    fail("a text of " + std::to_string(text.size()) + " bytes does not fit a name or board text (at most " +
         std::to_string(kLongestText) + ")");
  }
  return text;
}

std::int64_t FieldReader::read_number(std::int64_t min, std::int64_t max, const char* kind) {
  begin_field();
  std::int64_t value = 0;
  if (!at_end() && bytes_[pos_] == '"') {
    std::string text = read_quoted();
    if (!parse_number(text, value)) fail("expected a number, found '" + shown(text) + "'");
  } else {
    std::size_t start = pos_;
    if (!at_end() && (bytes_[pos_] == '+' || bytes_[pos_] == '-')) ++pos_;
    while (!at_end() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') ++pos_;
    std::size_t end = pos_;
    skip_blanks();
    bool delimited = at_end() || bytes_[pos_] == ',' || at_line_end() || pos_ > end;
    if (!delimited || !parse_number(bytes_.substr(start, end - start), value)) {
      std::size_t stop = pos_;
      while (stop < bytes_.size() && bytes_[stop] != ',' && bytes_[stop] != '\r' && bytes_[stop] != '\n') ++stop;
      fail("expected a number, found '" + shown(bytes_.substr(start, stop - start)) + "'");
    }
    if (!at_end() && (bytes_[pos_] == ',' || at_line_end())) consume_delimiter();
  }
  if (value < min || value > max) {
    fail("the value " + std::to_string(value) + " does not fit a " + kind + " field (" + std::to_string(min) + " to " +
         std::to_string(max) + ")");
  }
  return value;
}

std::int32_t FieldReader::read_int32() {
  return static_cast<std::int32_t>(
      read_number(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), "32-bit"));
}

std::int16_t FieldReader::read_int16() { return static_cast<std::int16_t>(read_number(-32768, 32767, "16-bit")); }

std::uint8_t FieldReader::read_uint8() { return static_cast<std::uint8_t>(read_number(0, 255, "8-bit")); }

}  // namespace sb
