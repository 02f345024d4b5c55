/*
 * Builds a description's outline and the keywords to complete at a cursor. outline_of walks the
 * lines once. A section line starts a new top entry, and the stations, signals and slowdowns after
 * it become its children through the `into` pointer. Those before any section stay at the top
 * level. Once `limit` entries are listed, the walk ends with a marker entry. completions_at reads
 * the lines up to the cursor to decide whether `[generale]` has been seen and, in a line
 * description, whether the cursor is in the general section, then offers the matching keyword
 * guides.
 */
#include "views/editor_outline.h"

#include <algorithm>

#include "analysis/keyword_guide.h"
#include "text/windows1252.h"
#include "views/diagnostic.h"
#include "views/editor_fields.h"

namespace sb {
namespace {

// Only blanks and tabs are cut, and an all-blank text gives an empty string.
std::string trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return "";
  const std::size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

/// "km 1.050" for a position field, the field itself when it holds no number.
std::string km_words(std::string_view field) {
  // A field "  1050 " gives "km 1.050", and a field with no whole number is shown trimmed.
  const std::optional<std::int64_t> metres = number_in(field);
  return metres ? km_text(*metres) : trimmed(field);
}

/// "sx 1, s1 5, …": the values after the position, named as the author
/// writes them.
std::string named_values(const std::vector<LineField>& fields, const KeywordGuide& guide) {
  std::string text;
  // Field i is value i-1 of the guide. Starting at 2 skips the keyword and the position, and the
  // bound on values.size() leaves out fields past the guide.
  for (std::size_t i = 2; i < fields.size() && i <= guide.values.size(); ++i) {
    if (!text.empty()) text += ", ";
    text += std::string(guide.values[i - 1].name) + " " + trimmed(fields[i].text);
  }
  return text;
}

}  // namespace

std::vector<OutlineEntry> outline_of(std::string_view text, DescriptionFile file, bool utf8, std::size_t limit) {
  const auto shown = [utf8](std::string_view bytes) { return utf8 ? std::string(bytes) : windows1252_to_utf8(bytes); };
  std::vector<OutlineEntry> outline;
  // `into` is repointed right after each section is pushed onto `outline`, and the only other push
  // onto `outline` ends the loop. So it never points into a vector that has since grown.
  std::vector<OutlineEntry>* into = &outline;
  std::size_t entries = 0;
  int n = 0;
  for (const std::string_view line : lines_of(text)) {
    ++n;
    const std::vector<LineField> fields = fields_of_line(line);
    if (fields.empty()) continue;
    const bool section = is_section_line(fields.front().text);
    const KeywordGuide* guide = section ? nullptr : keyword_of_field(fields.front().text, file);
    // Only section lines, and the three keywords here with at least a position field, are listed;
    // every other line is passed over.
    const bool listed = section || (guide && fields.size() >= 2 &&
                                    (guide->keyword == "stazione" || guide->keyword == "segnale" ||
                                     guide->keyword == "rallentamento"));
    if (!listed) continue;
    // The marker goes at the top level, on the line where the walk stopped. With a limit of 0 it
    // comes at the first listed line.
    if (entries == limit) {
      outline.push_back({"(the outline stops here)", "at most " + std::to_string(limit) + " entries are listed",
                         OutlineKind::kSection, n, {}});
      break;
    }
    ++entries;
    if (section) {
      outline.push_back({shown(trimmed(fields.front().text)), "section", OutlineKind::kSection, n, {}});
      into = &outline.back().children;
    } else if (guide->keyword == "stazione") {
      // The name is the value after the last one the table lists; a line that stops short has none.
      const std::string name = fields.size() > guide->values.size() ? trimmed(fields.back().text) : "";
      // The line has a name only when it has more fields than the keyword and its values; then the
      // name is the last field.
      into->push_back({shown(name), km_words(fields[1].text), OutlineKind::kStation, n, {}});
    } else if (guide->keyword == "segnale") {
      const std::string values = named_values(fields, *guide);
      into->push_back(
          {"segnale " + km_words(fields[1].text), values.empty() ? "signal" : shown(values), OutlineKind::kSignal, n, {}});
    } else {
      // fields[2] is the first value after the position, shown as a speed; a line without it reads
      // "slowdown".
      const std::string speed = fields.size() > 2 ? trimmed(fields[2].text) + " km/h" : "slowdown";
      into->push_back({"rallentamento " + km_words(fields[1].text), speed, OutlineKind::kSlowdown, n, {}});
    }
  }
  return outline;
}

std::vector<KeywordCompletion> completions_at(std::string_view text, DescriptionFile file, int line, int column) {
  // Only the lines up to the cursor's decide: a huge description is not split whole.
  const std::string_view at_cursor = line_of(text, line);
  if (at_cursor.data() >= text.data() && at_cursor.data() <= text.data() + text.size()) {
    text = text.substr(0, static_cast<std::size_t>(at_cursor.data() - text.data()) + at_cursor.size());
  }
  const std::vector<std::string_view> lines = lines_of(text);
  const std::string_view current =
      line >= 1 && static_cast<std::size_t>(line) <= lines.size() ? lines[static_cast<std::size_t>(line - 1)] : "";
  const std::vector<LineField> fields = fields_of_line(current);
  // Only the first field of a line takes a keyword.
  if (!fields.empty() && column > fields.front().end_column) return {};

  // What is read at the start of this line follows from the lines before it.
  LineSection before = LineSection::kBeforeGeneral;
  if (file == DescriptionFile::kLine) {
    const std::vector<LineSection> sections = line_sections(text);
    if (line >= 2 && !sections.empty()) before = sections[std::min<std::size_t>(line - 2, sections.size() - 1)];
  } else {
    // In a train description only whether an earlier line contains `[generale]`, in any case,
    // matters. It jumps straight to kBody, because that file's guides are not split by section.
    for (int n = 1; n < line && static_cast<std::size_t>(n) <= lines.size(); ++n) {
      if (lower_cp1252(lines[static_cast<std::size_t>(n - 1)]).find("[generale]") != std::string::npos) {
        before = LineSection::kBody;
        break;
      }
    }
  }
  std::vector<KeywordCompletion> items;
  const bool general_seen = before != LineSection::kBeforeGeneral;
  const bool in_general = before == LineSection::kGeneral;
  if (!general_seen) {
    items.push_back({"[generale]", "the general section: nothing before it is read",
                     "Both files start looking for keywords at the first field that contains `[generale]`.",
                     "[generale]"});
    return items;
  }
  for (const KeywordGuide& guide : keyword_guides()) {
    // A line description offers only the guides whose `general` flag matches where the cursor is.
    // A train description offers all of its own guides.
    if (guide.file != file || (file == DescriptionFile::kLine && guide.general != in_general)) continue;
    items.push_back(
        {std::string(guide.keyword), std::string(guide.title), keyword_markdown(guide), keyword_snippet(guide)});
  }
  return items;
}

}  // namespace sb
