/*
 * Escapes control characters byte by byte so UTF-8 text can be shown on a terminal; C1 controls
 * are found by their two-byte form C2 80 to C2 9F and escaped by their second byte.
 */
#include "text/terminal_text.h"

namespace sb {
namespace {

void append_escape(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[code >> 4];
  out += kHex[code & 0xF];
}

}  // namespace

std::string escape_controls(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) {
      append_escape(out, byte);
    } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // For example, C2 9B becomes "\x9b"; ++i skips the second byte.
      append_escape(out, static_cast<unsigned char>(utf8[++i]));  // U+0080 to U+009F
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}

}  // namespace sb
