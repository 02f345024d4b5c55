#pragma once
// The fixed-text writer: every text file of the build is an ordered list of
// lines closed by the end marker, which is never written.

#include <string>
#include <string_view>
#include <vector>

#include "platform/folder.h"

namespace sb {

/// Closes every fixed text; never written to a file.
inline constexpr std::string_view kEndMarker = "riferimento fine del file";
/// A fixed text holds at most this many lines, end marker included.
inline constexpr std::size_t kMaxTextLines = 1001;

using TextLines = std::vector<std::string>;

/// The file's bytes: each line up to the first end marker, followed by CR LF.
std::string render_fixed_text(const TextLines& lines);

/// Writes the text as `name` in `folder`, fully replacing an older file.
void write_fixed_text(Folder& folder, const std::string& name, const TextLines& lines);

}  // namespace sb
