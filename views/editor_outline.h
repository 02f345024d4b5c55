#pragma once
// The outline of a description (its sections, stations by name, signals and
// slowdowns by km) and the keywords an editor offers where the cursor is.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace sb {

/// Kinds of outline entries, numbered as editors number symbol kinds.
enum class OutlineKind : int { kSection = 3, kStation = 7, kSignal = 24, kSlowdown = 23 };

struct OutlineEntry {
  std::string name;    ///< UTF-8
  std::string detail;  ///< UTF-8
  OutlineKind kind = OutlineKind::kSection;
  int line = 0;  ///< 1-based
  std::vector<OutlineEntry> children;
};

/// The entries an outline lists at most: an editor shows a few thousand
/// well, and a description of a million lines would make an answer of
/// hundreds of megabytes.
inline constexpr std::size_t kLongestOutline = 5000;

/// The sections of a description with the stations, signals and slowdowns
/// under the section they stand in (those before any section at the top).
/// `utf8`: the text is UTF-8 rather than Windows-1252. After `limit` entries
/// the outline stops with one more section entry that says so, on the line
/// where it stopped.
std::vector<OutlineEntry> outline_of(std::string_view text, DescriptionFile file, bool utf8,
                                     std::size_t limit = kLongestOutline);

/// A keyword offered at the cursor.
struct KeywordCompletion {
  std::string label;
  std::string detail;
  std::string documentation;  ///< Markdown
  std::string snippet;        ///< with placeholders named as docs/formats.md names the values
};

/// The keywords that fit at line `line`, byte column `column` (1-based): none
/// unless the cursor is in the keyword field; in a line description, the
/// general keywords in its general section and the others after it; "[generale]"
/// where nothing is read yet.
std::vector<KeywordCompletion> completions_at(std::string_view text, DescriptionFile file, int line, int column);

}  // namespace sb
