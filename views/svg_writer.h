#pragma once
// Writes an SVG document as text: nested elements with attributes, escaped
// text, and coordinates with one decimal, so the output is small and stable.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sb {

/// Attributes in the order they are written.
using SvgAttributes = std::vector<std::pair<std::string_view, std::string>>;

/// A coordinate or length with at most one decimal ("12.5", "3", "-0.4"),
/// written out in full for any finite value; a value that is not finite is 0.
std::string svg_number(double value);

/// UTF-8 text made safe for XML content and attribute values; characters XML
/// does not allow become U+FFFD.
std::string xml_escape(std::string_view utf8);

class SvgWriter {
 public:
  /// Starts the document with its root element.
  SvgWriter(double width, double height);

  void open(std::string_view tag, const SvgAttributes& attributes = {});
  void close(std::string_view tag);
  /// An element without children.
  void element(std::string_view tag, const SvgAttributes& attributes);
  /// A <text> element holding `utf8`.
  void text(const SvgAttributes& attributes, std::string_view utf8);

  /// Closes the root element and hands over the document.
  std::string finish();

 private:
  void start_tag(std::string_view tag, const SvgAttributes& attributes);
  std::string out_;
};

}  // namespace sb
