/*
 * Converts text between Windows-1252 bytes and UTF-8, and lower-cases Windows-1252 text. Decoding
 * maps each byte through code_point and encodes the result with append_utf8. Encoding walks the
 * UTF-8 with decode_utf8 and maps each code point back with byte_of, giving up on the first
 * failure. Both directions read kHighRow, the only range where the code page differs from Latin-1,
 * so one table keeps the two conversions inverse.
 */
#include "text/windows1252.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace sb {
namespace {

// Code points of bytes 80 to 9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHighRow = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 80 to 9F equal their code point; the result never exceeds 0xFFFF, since the table
// holds char16_t.
char32_t code_point(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighRow[byte - 0x80];
  return byte;
}

// One, two or three bytes are enough because code_point never returns more than 0xFFFF. Example:
// 0xE9 is below 0x800, so it is written as C3 then A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

/// The byte of a code point in the code page, if it has one.
std::optional<char> byte_of(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // Only code points the table holds map into 80 to 9F. One that is absent, such as 0x80, falls
  // through to nothing, while those the table keeps as themselves, such as 0x81, round-trip.
  for (std::size_t i = 0; i < kHighRow.size(); ++i) {
    if (kHighRow[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

/// Decodes one UTF-8 sequence at `at`, moving past it; nothing when malformed.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& at) {
  // Precondition: at < text.size(), which the caller's loop keeps.
  const auto lead = static_cast<unsigned char>(text[at]);
  const int extra = lead < 0x80             ? 0
                    : (lead & 0xE0) == 0xC0 ? 1
                    : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3
                                            : -1;
  // The bytes from `at` on must cover the lead and `extra` continuation bytes. A stray
  // continuation byte, or a lead of F8 or above, gives -1 and fails here.
  if (extra < 0 || text.size() - at <= static_cast<std::size_t>(extra)) return std::nullopt;
  // Keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three extra bytes.
  // Example: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 decodes to 0, which is below 0x80), values past 0x10FFFF, and
  // surrogates; on any failure `at` is left where it was.
  if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  at += static_cast<std::size_t>(extra) + 1;
  return c;
}

}  // namespace

std::optional<std::string> utf8_to_windows1252(std::string_view text) {
  std::string out;
  // Each code point takes at least one input byte and gives exactly one output byte, so the output
  // never outgrows the input.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> c = decode_utf8(text, at);
    if (!c) return std::nullopt;
    const std::optional<char> byte = byte_of(*c);
    if (!byte) return std::nullopt;
    out.push_back(*byte);
  }
  return out;
}

std::string windows1252_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast keeps bytes above 7F from sign-extending into huge code points.
  for (char byte : text) append_utf8(out, code_point(static_cast<unsigned char>(byte)));
  return out;
}

std::string lower_cp1252(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    auto c = static_cast<unsigned char>(ch);
    // Upper-case ASCII, and C0 to DE except D7, move up by 0x20; 8A, 8C and 8E move up by 0x10,
    // and 9F becomes FF. Every other byte is kept as it is.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
      c = static_cast<unsigned char>(c + 0x20);
    } else if (c == 0x8A || c == 0x8C || c == 0x8E) {
      c = static_cast<unsigned char>(c + 0x10);
    } else if (c == 0x9F) {
      c = 0xFF;
    }
    ch = static_cast<char>(c);
  }
  return out;
}

}  // namespace sb
