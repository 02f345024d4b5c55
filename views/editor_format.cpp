#include "views/editor_format.h"

#include <algorithm>
#include <cstddef>
#include <map>

#include "analysis/keyword_guide.h"
#include "views/editor_fields.h"

namespace sb {
namespace {

/// The column widths of the embedded train description (comma excluded): a
/// value right-aligned in its width, a longer one right after the comma; 0
/// writes one blank and the value as it is.
const std::vector<std::size_t>* house_widths(std::string_view keyword) {
  static const std::map<std::string_view, std::vector<std::size_t>> widths = {
      {"stazione", {8, 3, 5, 3, 2, 2, 3, 1, 1, 3, 1, 1, 5, 4, 2, 2, 0}},
      {"segnale", {8, 4, 2, 2, 3, 2, 5, 3, 1, 1, 0}},
      {"velocita", {8, 6}},
      {"rallentamento", {8, 6, 5, 2, 3, 3}},
      {"aderenza", {4, 7}},
  };
  const auto found = widths.find(keyword);
  return found == widths.end() ? nullptr : &found->second;
}

/// Blanks the reader passes over between a comma and the next value, for a
/// keyword without a house layout.
constexpr std::size_t kGap = 2;

/// A line whose layout may change: its keyword and its fields.
struct TableLine {
  int line = 0;
  const KeywordGuide* guide = nullptr;
  std::vector<LineField> fields;
};

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

/// The value as it stays: a number without the blanks after it, a text whole
/// (the reader keeps a text's trailing blanks).
std::string_view kept_value(const LineField& field) {
  return number_in(field.text) ? without_trailing_blanks(field.text) : std::string_view(field.text);
}

std::optional<TableLine> table_line(int line, std::string_view text, DescriptionFile file) {
  if (text.find('"') != std::string_view::npos) return std::nullopt;
  std::vector<LineField> fields = fields_of_line(text);
  if (fields.empty()) return std::nullopt;
  const KeywordGuide* guide = keyword_of_field(fields.front().text, file);
  if (guide == nullptr || guide->blank_separated || fields.size() != guide->values.size() + 1) return std::nullopt;
  return TableLine{line, guide, std::move(fields)};
}

/// The widths of the values of a run of lines of one keyword.
std::vector<std::size_t> column_widths(const std::vector<TableLine>& run) {
  const KeywordGuide& guide = *run.front().guide;
  const std::vector<std::size_t>* house = house_widths(guide.keyword);
  std::vector<std::size_t> widths(guide.values.size(), 0);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    std::size_t longest = 0;
    bool all_numbers = true;
    for (const TableLine& t : run) {
      longest = std::max(longest, kept_value(t.fields[i + 1]).size());
      all_numbers = all_numbers && number_in(t.fields[i + 1].text).has_value();
    }
    const bool last = i + 1 == widths.size();
    if (house != nullptr) {
      widths[i] = (*house)[i] == 0 ? 0 : std::max((*house)[i], longest);
    } else {
      // A text at the end of a line is written as it is, not padded.
      widths[i] = last && !all_numbers ? 0 : longest + kGap;
    }
  }
  return widths;
}

std::string aligned_text(const TableLine& t, const std::vector<std::size_t>& widths) {
  std::string text(without_trailing_blanks(t.fields.front().text));
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const std::string_view value = kept_value(t.fields[i + 1]);
    text += ',';
    if (widths[i] == 0) {
      text += ' ';
    } else {
      text.append(widths[i] > value.size() ? widths[i] - value.size() : 0, ' ');
    }
    text += value;
  }
  return text;
}

void align_run(std::vector<AlignedLine>& out, const std::vector<TableLine>& run,
               const std::vector<std::string_view>& lines) {
  if (run.empty()) return;
  const std::vector<std::size_t> widths = column_widths(run);
  for (const TableLine& t : run) {
    std::string text = aligned_text(t, widths);
    if (text != lines[static_cast<std::size_t>(t.line - 1)]) out.push_back({t.line, std::move(text)});
  }
}

}  // namespace

std::vector<AlignedLine> aligned_lines(std::string_view text, DescriptionFile file) {
  std::vector<AlignedLine> out;
  const std::vector<std::string_view> lines = lines_of(text);
  const std::vector<LineSection> sections = line_sections(text);
  std::vector<TableLine> run;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::optional<TableLine> t;
    if (i < sections.size() && sections[i] == LineSection::kBody) {
      t = table_line(static_cast<int>(i + 1), lines[i], file);
    }
    if (!t || (!run.empty() && run.front().guide != t->guide)) {
      align_run(out, run, lines);
      run.clear();
    }
    if (t) run.push_back(std::move(*t));
  }
  align_run(out, run, lines);
  return out;
}

std::string with_lines(std::string_view text, const std::vector<AlignedLine>& replaced) {
  std::string out;
  out.reserve(text.size());
  std::size_t next = 0;
  std::size_t start = 0;
  int line = 1;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::size_t after = end;
    if (after < text.size()) after += text[after] == '\r' && after + 1 < text.size() && text[after + 1] == '\n' ? 2 : 1;
    while (next < replaced.size() && replaced[next].line < line) ++next;
    if (next < replaced.size() && replaced[next].line == line) {
      out += replaced[next].text;
    } else {
      out += text.substr(start, end - start);
    }
    out += text.substr(end, after - end);
    start = after;
    ++line;
  }
  return out;
}

}  // namespace sb
