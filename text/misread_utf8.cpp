/*
 * Checks UTF-8 well-formedness and repairs UTF-8 that was read as Windows-1252: each maximal run
 * of non-ASCII characters is turned back into its code-page bytes, which replace the run only when
 * they form valid UTF-8.
 */
#include "text/misread_utf8.h"

#include <optional>

#include "text/windows1252.h"

namespace sb {

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // Number of continuation bytes the lead byte announces; 4 marks a byte no form may start with,
    // such as a lone continuation byte.
    const std::size_t extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 4;
    if (extra == 4 || bytes.size() - at <= extra) return false;
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(bytes[at + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form must reach.
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    at += extra + 1;
  }
  return true;
}

std::string repair_misread_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      out.push_back(text[at++]);
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) ++end;
    const std::string_view run = text.substr(at, end - at);
    const std::optional<std::string> bytes = utf8_to_windows1252(run);
    // A run that has no Windows-1252 mapping, or whose bytes are not UTF-8, is kept unchanged.
    out += bytes && is_valid_utf8(*bytes) ? std::string_view(*bytes) : run;
    at = end;
  }
  return out;
}

}  // namespace sb
