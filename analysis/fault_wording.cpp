/*
 * Rewords read failures, fault codes and warnings so the author sees the keyword and value at
 * fault, and adds help, notes and quick fixes. word_read_failure finds the line's keyword and its
 * KeywordGuide to name the failing value, and hands a line with too few values to too_few_values,
 * which moves the caret from the next line back to the short line. help_for_cause,
 * suggest_for_fault and suggest_for_warning each add help or fixes for one kind of diagnostic.
 * Each fix replaces the span between d.column and d.end_column, so a fix is only right when the
 * caret already stands on the field it rewrites.
 */
#include "analysis/fault_wording.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "analysis/diagnostic_suggestions.h"
#include "analysis/keyword_guide.h"
#include "model/error_catalogue.h"
#include "model/track.h"
#include "text/windows1252.h"

namespace sb {
namespace {

/// The keyword field of a line: its columns (1-based, end one past it) and text.
struct KeywordField {
  // 1-based column of the first non-blank character; 0 when the field is blank, which callers read
  // as "no keyword here".
  int column = 0;
  int end_column = 0;
  std::string text;
};

// The field is everything before the first comma, or the whole line when there is none, trimmed of
// blanks and tabs. Example: "  pendenza,  3500" gives field "  pendenza", first 2 and last 9, so
// column 3, end_column 11 and text "pendenza".
KeywordField keyword_field(std::string_view line) {
  const std::string_view field = line.substr(0, line.find(','));
  const auto first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = field.find_last_not_of(" \t");
  return {static_cast<int>(first) + 1, static_cast<int>(last) + 2, std::string(field.substr(first, last - first + 1))};
}

// Value numbers are 1-based: with the pendenza guide, 2 gives values[1] ("gradient"), while 0, 3
// or a negative number gives nullptr, as does a null guide.
const ValueGuide* value_guide(const KeywordGuide* guide, int value) {
  if (guide == nullptr || value < 1 || static_cast<std::size_t>(value) > guide->values.size()) return nullptr;
  return &guide->values[static_cast<std::size_t>(value) - 1];
}

// Joins the names with ", " and no leading separator, as in "position, gradient"; a guide without
// values gives "".
std::string names_of(const KeywordGuide& guide) {
  std::string names;
  for (const ValueGuide& v : guide.values) names += (names.empty() ? "" : ", ") + std::string(v.name);
  return names;
}

/// A line whose values ran out: the next line's first field was read as one more.
void too_few_values(Diagnostic& d, const FaultElement& e, const KeywordGuide* guide, const DescriptionTexts& texts) {
  // e.first_line is the short line; the read ran on to the next line, and that next line is the
  // one d.line still names.
  const std::string_view line = line_of(texts.text(e.file), e.first_line);
  KeywordField keyword = keyword_field(line);
  // A keyword after a comma that ended a comment is not the line's first field.
  if (const auto at = e.keyword.empty() ? std::string_view::npos : line.find(e.keyword);
      at != std::string_view::npos && static_cast<int>(at) + 1 != keyword.column) {
    // Trims the element's keyword and measures its span from where it was found, so the caret
    // lands on the keyword even when it is not the first field.
    const std::string_view rest = std::string_view(e.keyword);
    const auto first = rest.find_first_not_of(" \t");
    const auto last = rest.find_last_not_of(" \t");
    if (first != std::string_view::npos) {
      keyword = {static_cast<int>(at + first) + 1, static_cast<int>(at + last) + 2,
                 std::string(rest.substr(first, last - first + 1))};
    }
  }
  // e.value is the number of the value taken from the next line, so the short line holds one
  // fewer: pendenza with only its position reports value 2, has 1, and the message reads "pendenza
  // takes 2 values; this line has 1".
  const int has = e.value - 1;
  const std::string word = guide != nullptr ? std::string(guide->keyword) : windows1252_to_utf8(keyword.text);
  // Read before d.line is overwritten below; after that, only the note remembers the line where
  // the value was wanted.
  const int found_line = d.line.value_or(0);
  if (guide != nullptr) {
    d.message = word + " takes " + std::to_string(guide->values.size()) + " values; this line has " + std::to_string(has);
    d.help = "Give the line its " + std::to_string(guide->values.size()) + " values: " + names_of(*guide) + ".";
  } else {
    d.message = "this line holds too few values: its value " + std::to_string(e.value) + " was wanted on line " +
                std::to_string(found_line);
  }
  // Any earlier notes are dropped, so only the explanation of the misread next line remains.
  d.notes.clear();
  d.notes.push_back({texts.name(e.file), found_line,
                     "so the first field of line " + std::to_string(found_line) + " was read as its value " +
                         std::to_string(e.value)});
  d.line = e.first_line;
  d.source_line = windows1252_to_utf8(line);
  // A blank first field (column 0) leaves both columns unset rather than pointing at column 0.
  d.column = keyword.column > 0 ? std::optional<int>(keyword.column) : std::nullopt;
  d.end_column = keyword.column > 0 ? std::optional<int>(keyword.end_column) : std::nullopt;
}

/// The number a field of the quoted line holds, when it is one.
std::optional<std::int64_t> number_at(const Diagnostic& d) {
  // Both caret columns are needed; they are 1-based and the end is exclusive, so both become
  // 0-based offsets below.
  if (!d.column || !d.end_column) return std::nullopt;
  const std::string_view line = d.source_line;
  const auto begin = static_cast<std::size_t>(*d.column - 1);
  const auto end = static_cast<std::size_t>(*d.end_column - 1);
  // The span must lie inside the quoted line and hold at least one character.
  if (begin >= line.size() || end > line.size() || end <= begin) return std::nullopt;
  std::string_view text = line.substr(begin, end - begin);
  // std::from_chars does not accept a leading '+', so it is dropped here; a leading '-' is parsed
  // as a sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t value = 0;
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be the number: "3500m" stops before 'm' and fails, and so does a value
  // too large for int64.
  if (error != std::errc() || at != text.data() + text.size()) return std::nullopt;
  return value;
}

/// A quick fix that writes `value` in place of the field under the caret.
void offer_value_fix(Diagnostic& d, std::int64_t value, std::string title) {
  // Without a file, a line or both columns nothing can be replaced, so no fix is added.
  if (!d.file || !d.line || !d.column || !d.end_column) return;
  d.fixes.push_back({*d.file, *d.line, *d.column, *d.end_column, std::to_string(value), std::move(title)});
}

/// The step a value of these codes must be a multiple of; 0 for other codes.
std::int64_t step_of(int code) {
  switch (code) {
    case kRepetitionStartNotMultiple:
    case kRepetitionEndNotMultiple:
    case kStationPositionNotMultiple: return kCellLength;
    case kStationLengthNotMultiple: return 2 * kCellLength;
    default: return 0;
  }
}

/// What stands on one cell of the track, for the codes of a taken cell.
bool one_cell_element(int code) {
  return code == kSignalOccupied || code == kSpeedBoardOccupied || code == kIndicationBoardOccupied ||
         code == kAbbattimentoOccupied;
}

// One-cell elements plus every code from kSlowdownWarningOccupied to kSlowdownApproachOccupied
// inclusive.
bool taken_cell_code(int code) {
  return one_cell_element(code) || (code >= kSlowdownWarningOccupied && code <= kSlowdownApproachOccupied);
}

// Example: cell 42 at 2100 m gives "cell 42 (at 2100 m)"; without a position only "cell 42".
std::string cell_words(std::int64_t cell, std::optional<std::int64_t> position) {
  std::string words = "cell " + std::to_string(cell);
  if (position) words += " (at " + std::to_string(*position) + " m)";
  return words;
}

/// "from -100 to 155 ‰" of "gradient 300 ‰ is outside -100 to 155 ‰".
std::string accepted_range(const std::string& detail) {
  constexpr std::string_view kOutside = " is outside ";
  // Takes all text after " is outside " and puts "from" before it; after " is above " only the
  // text up to the next comma counts, so "v is above 255, more" gives "up to 255".
  if (const auto at = detail.find(kOutside); at != std::string::npos) return "from " + detail.substr(at + kOutside.size());
  constexpr std::string_view kAbove = " is above ";
  if (const auto at = detail.find(kAbove); at != std::string::npos) {
    const std::string limit = detail.substr(at + kAbove.size());
    return "up to " + limit.substr(0, limit.find(','));
  }
  return "within the range the message names";
}

}  // namespace

void word_read_failure(Diagnostic& d, const FaultSource& source, const DescriptionTexts& texts) {
  const FaultElement& e = source.element;
  // An element without a keyword takes the first field of its line instead.
  const std::string keyword = e.keyword.empty() ? keyword_field(line_of(texts.text(e.file), e.first_line)).text
                                                : e.keyword;
  // A first_line of 0 or less names no line, so no guide is looked up and the value stays unnamed.
  const KeywordGuide* guide = e.first_line > 0 ? keyword_of_field(keyword, e.file) : nullptr;
  const std::string detail = windows1252_to_utf8(source.detail);
  if (e.role == FaultElement::Role::kTooFewValues && e.value > 0) {
    too_few_values(d, e, guide, texts);
    return;
  }
  // source.value is the 1-based number of the failing value within its line.
  const ValueGuide* value = value_guide(guide, source.value);
  const std::string name = value != nullptr ? "`" + std::string(value->name) + "`" : "the value";
  switch (source.cause) {
    case kCauseNotANumber:
      d.message = detail;
      // The opening characters of the detail, as many as "expected a number" has, are replaced by
      // wording that names the value.
      if (value != nullptr) d.message.replace(0, std::string("expected a number").size(), "expected a number for " + name);
      d.help = "Write " + name +
               " as a whole number: digits with an optional sign, no decimal point, no unit. A line that holds "
               "fewer values than its keyword takes reads the next line's first field as a number.";
      break;
    case kCauseValueOutOfRange:
      d.message = detail;
      // rfind at position 0 is a starts-with test: the name is put in front only when the detail
      // does not already begin with it and a space.
      if (value != nullptr && detail.rfind(std::string(value->name) + " ", 0) != 0) d.message = std::string(value->name) + " " + detail;
      d.help = "Give " + name + " a value " + accepted_range(detail) + ".";
      break;
    case kCauseNoMoreFields:
      d.message = detail;
      d.help = "The file ends inside this line: give the line all its values" +
               (guide != nullptr ? " (" + names_of(*guide) + ")" : std::string()) + ", and end the file with [fine].";
      break;
    case kCauseTextTooLong:
      d.message = detail;
      d.help = "Shorten the text to 32767 bytes or fewer.";
      break;
    // An empty detail keeps whatever message the diagnostic already had.
    default: d.message = detail.empty() ? d.message : detail; break;
  }
}

void help_for_cause(Diagnostic& d, int code, int cause) {
  // Only kCurveWithoutClass has several causes here; any other code, or any other cause of it,
  // leaves the help unchanged.
  if (code != kCurveWithoutClass) return;
  if (cause == kCauseNoClassDigit) d.help = "Write the class into the keyword: `curvas` or `curvad` and one digit from 1 to 6, as in `curvad4`.";
  if (cause == kCauseRoutePlanOverrun) d.help = "End every curve (start + length) before 1000000 m.";
}

void suggest_for_fault(Diagnostic& d, const ScenarioModel& model, std::int64_t taken_cell) {
  const int code = std::atoi(d.code.c_str());
  // Codes with a step return after this branch, whether or not a fix was offered; a value already
  // on a multiple gets nothing.
  if (const std::int64_t step = step_of(code); step > 0) {
    const std::optional<std::int64_t> value = number_at(d);
    if (value && *value % step != 0) {
      const NearestMultiples near = nearest_multiples(*value, step);
      d.help = "Use " + std::to_string(near.below) + " or " + std::to_string(near.above) + ", the multiples of " +
               std::to_string(step) + " nearest to " + std::to_string(*value) + ".";
      // One fix for each neighbouring multiple, so the author can round either way.
      for (const std::int64_t multiple : {near.below, near.above}) {
        offer_value_fix(d, multiple, "use " + std::to_string(multiple) + ", a multiple of " + std::to_string(step));
      }
    }
    return;
  }
  // Only taken-cell codes whose cell lies on the track go on to look for free cells.
  if (!taken_cell_code(code) || !model.in_track(taken_cell)) return;
  const NearestFreeCells free = nearest_free_cells(model, taken_cell);
  if (!free.before && !free.after) return;
  // For an element of one cell, the position that puts it on the free cell.
  auto position = [&](std::optional<std::int64_t> cell) -> std::optional<std::int64_t> {
    if (!cell || !one_cell_element(code) || !d.position_m) return std::nullopt;
    // Shifts the position by whole cells: with taken cell 42 and free cell 40 the element moves
    // back 2 × kCellLength metres. Only one-cell elements with a known position get a new
    // position.
    return *d.position_m + (*cell - taken_cell) * kCellLength;
  };
  std::string words;
  if (free.before) words = cell_words(*free.before, position(free.before));
  if (free.before && free.after) words += " and ";
  if (free.after) words += cell_words(*free.after, position(free.after));
  // The note carries no file or line, so it belongs to the diagnostic as a whole.
  d.notes.push_back({{}, {}, std::string(free.before && free.after ? "the nearest free cells are " : "the nearest free cell is ") + words});
  // The caret must stand on the position itself for its text to be replaced.
  if (number_at(d) != d.position_m) return;
  // One move fix for each free side whose position could be worked out.
  for (const std::optional<std::int64_t> cell : {free.before, free.after}) {
    if (const std::optional<std::int64_t> moved = position(cell)) {
      offer_value_fix(d, *moved, "move to " + std::to_string(*moved) + " m, the free cell " + std::to_string(*cell));
    }
  }
}

void suggest_for_warning(Diagnostic& d, const Warning& w, const DescriptionTexts& texts) {
  // These two warnings always mean lost content, whether or not a keyword is suggested.
  if (w.number == kWarnStationOverwrites || w.number == kWarnNothingRead) d.loses_content = true;
  // Only a passed-over warning that names a column can become a keyword suggestion.
  if (w.number != kWarnPassedOver || w.column == 0) return;
  const std::string_view line = line_of(texts.text(w.file), w.line);
  const KeywordField keyword = keyword_field(line);
  // Only a line's first field: a value too many after a keyword is not a misspelling.
  if (keyword.column != w.column) return;
  const auto meant = nearest_keyword(keyword.text, w.file);
  // No keyword is near enough, so the warning stays as it was.
  if (!meant) return;
  d.loses_content = true;
  d.message += "; did you mean `" + *meant + "`?";
  d.help = "Write the keyword as `" + *meant + "`: a line whose first field holds no keyword is passed over whole.";
  if (d.file) {
    // The fix replaces exactly the keyword span of the line's first field; it needs the
    // diagnostic's file.
    d.fixes.push_back({*d.file, w.line, keyword.column, keyword.end_column, *meant, "replace with `" + *meant + "`"});
  }
}

}  // namespace sb
