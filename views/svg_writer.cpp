/*
 * Builds an SVG document as one growing string, written in the order of the calls. The constructor
 * writes the XML declaration and opens the root element, open/element/text/close append to it, and
 * finish closes the root and hands the string over. Nothing checks nesting, so each open needs a
 * matching close by the caller, and finish comes last.
 */
#include "views/svg_writer.h"

#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace sb {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
// The buffer holds the fixed form, with one decimal, of any finite double, so to_chars can only
// fail on a value no double has.
constexpr std::size_t kLongestFixed = 1 + 309 + 2;         // "-", the 309 digits of the largest double, ".0"

}  // namespace

// Rounds half away from zero to tenths and drops a trailing ".0": 12.34 becomes 123.4, then 123,
// then 12.3 and "12.3"; 2.96 becomes "3"; -0.04 rounds to -0.0, is turned into 0.0 and written
// "0".
std::string svg_number(double value) {
  if (!std::isfinite(value)) return "0";
  // From 2^52 on every double is whole, and ten times it may not be finite.
  double rounded = std::abs(value) < 0x1p52 ? std::round(value * 10.0) / 10.0 : value;
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  char buffer[kLongestFixed];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded, std::chars_format::fixed, 1);
  if (result.ec != std::errc()) throw std::logic_error("svg_number: no room for " + std::to_string(value));
  std::string text(buffer, result.ptr);
  // The length check keeps a lone digit from being cut: "0.0" becomes "0", not "".
  if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
  return text;
}

std::string xml_escape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Works byte by byte, so multi-byte UTF-8 and bytes from 0x7F up are copied as they are; only
  // the four markup characters are replaced by entities, and bytes below 0x20 other than tab, LF
  // and CR become U+FFFD.
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '"')
      out += "&quot;";
    else if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r')
      out += kReplacement;
    else
      out.push_back(c);
  }
  return out;
}

SvgWriter::SvgWriter(double width, double height) {
  out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  const std::string w = svg_number(width);
  const std::string h = svg_number(height);
  // The viewBox matches width and height, so one user unit is one pixel.
  start_tag("svg", {{"xmlns", "http://www.w3.org/2000/svg"},
                    {"width", w},
                    {"height", h},
                    {"viewBox", "0 0 " + w + " " + h},
                    {"font-family", "DejaVu Sans, Arial, Helvetica, sans-serif"},
                    {"font-size", "11"}});
  out_ += ">\n";
}

// Leaves the tag open so that open, element and text can end it with ">", "/>" or content; only
// values are escaped, not tag or attribute names.
void SvgWriter::start_tag(std::string_view tag, const SvgAttributes& attributes) {
  out_ += '<';
  out_ += tag;
  for (const auto& [name, value] : attributes) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += xml_escape(value);
    out_ += '"';
  }
}

void SvgWriter::open(std::string_view tag, const SvgAttributes& attributes) {
  start_tag(tag, attributes);
  out_ += ">\n";
}

void SvgWriter::close(std::string_view tag) {
  out_ += "</";
  out_ += tag;
  out_ += ">\n";
}

void SvgWriter::element(std::string_view tag, const SvgAttributes& attributes) {
  start_tag(tag, attributes);
  out_ += "/>\n";
}

void SvgWriter::text(const SvgAttributes& attributes, std::string_view utf8) {
  start_tag("text", attributes);
  out_ += '>';
  out_ += xml_escape(utf8);
  out_ += "</text>\n";
}

// The string is moved out, so the writer holds no document afterwards.
std::string SvgWriter::finish() {
  close("svg");
  return std::move(out_);
}

}  // namespace sb
