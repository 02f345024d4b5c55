/*
 * Joins lines with CR LF, stopping before the end marker or after kMaxTextLines lines, and writes
 * the bytes over the named file.
 */
#include "source/fixed_text.h"

namespace sb {

std::string render_fixed_text(const TextLines& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size() && i < kMaxTextLines; ++i) {
    if (lines[i] == kEndMarker) break;
    bytes += lines[i];
    bytes += "\r\n";
  }
  return bytes;
}

void write_fixed_text(Folder& folder, const std::string& name, const TextLines& lines) {
  folder.replace(name, render_fixed_text(lines));
}

}  // namespace sb
