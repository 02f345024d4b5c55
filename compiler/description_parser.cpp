/*
 * Reads the line description and then the train description into the model, field by field, and
 * turns what goes wrong into recorded faults or warnings tied to lines and columns. memorizza_dati
 * runs the two parsers in order and catches a read failure or an out-of-range cell index; either
 * deletes the descriptions and records a run-time failure. DescriptionParser keeps the reader's
 * log of the current keyword line's fields, and its helpers map indexes in that log to column
 * spans.
 */
#include "compiler/description_parser.h"

#include <algorithm>
#include <stdexcept>

#include "model/error_catalogue.h"
#include "model/recorded_fault.h"

namespace sb {
namespace {

/// The failure handler: every description that still exists is deleted (the
/// line description first) and code 25 recorded with what went wrong.
void run_time_failure(ScenarioModel& model, Folder& folder, FaultSource source) {
  for (const std::string& name : {model.identity.line_description_file(), model.identity.train_description_file()}) {
    // Only files still present are removed, since a parser may already have deleted what it read.
    if (folder.exists(name)) folder.remove(name);
  }
  record_fault(model, kRunTimeFailure, std::move(source));
}

/// Comment fields passed over in a row in the body of either description.
constexpr int kBodyComments = 2;

bool blank_only(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return is_blank(c); });
}

bool section_line(std::string_view token) { return contains(token, "[") && contains(token, "]"); }

/// Holds a number the way a value is written.
bool looks_like_a_value(std::string_view token) {
  const auto first = token.find_first_not_of(" \t+-");
  return first != std::string_view::npos && token[first] >= '0' && token[first] <= '9';
}

}  // namespace

void memorizza_dati(ScenarioModel& model, Folder& folder, Provenance* provenance) {
  memorizza_dati(model, folder, BuildRecord{provenance, nullptr});
}

void memorizza_dati(ScenarioModel& model, Folder& folder, BuildRecord record) {
  // file follows the parse, so a failure is charged to the description being read at that moment.
  auto file = FaultSource::File::kLine;
  try {
    LineHandover handover;
    // A false result from the line parser ends the build without reading the train description.
    if (!parse_line_description(model, folder, handover, record)) return;
    file = FaultSource::File::kTrain;
    parse_train_description(model, folder, handover, record);
  } catch (const ReadFailure& failure) {
    FaultSource source = failure.source();
    source.file = file;
    source.detail = failure.what();
    // Only an element already placed on a line is tied to the failing file.
    if (source.element.first_line > 0) source.element.file = file;
    run_time_failure(model, folder, std::move(source));
  } catch (const std::out_of_range& failure) {
    // A cell index the rules above did not foresee: refuse the description
    // rather than write outside the track.
    run_time_failure(model, folder, {file, 0, "a position outside the track"});
  }
}

DescriptionParser::DescriptionParser(ScenarioModel& model, Folder& folder, FaultSource::File file, std::string name,
                                     std::string bytes, BuildRecord record)
    : m_(model),
      folder_(folder),
      provenance_(record.provenance),
      warnings_(record.warnings),
      file_(file),
      name_(std::move(name)),
      bytes_(std::move(bytes)),
      in_(bytes_) {}

SourceLine DescriptionParser::source_here() const {
  const auto origin = file_ == FaultSource::File::kLine ? SourceLine::Origin::kLine : SourceLine::Origin::kTrain;
  return {origin, token_line_};
}

std::string DescriptionParser::read_token() {
  // Clearing the log and the blame first leaves the log holding only this keyword line: index 0 is
  // the keyword and its values follow from 1. That is how Fields{0} and Fields{1} address them.
  in_.clear_log();
  blame_.reset();
  std::string token = in_.read_text();
  token_line_ = in_.field_line();
  token_ = token;
  return token;
}

std::optional<std::string> DescriptionParser::next_token() {
  comment_line_ = 0;
  if (in_.at_end()) return std::nullopt;
  std::string token = read_token();
  if (in_.at_end()) return std::nullopt;
  // Up to kBodyComments fields holding '-' are read past as comments. A further one is returned as
  // a keyword, which keyword_read warns about when it acts. comment_line_ keeps the line of the
  // last field skipped.
  for (int i = 0; i < kBodyComments && contains(token, "-"); ++i) {
    comment_line_ = token_line_;
    token = read_token();
    if (in_.at_end()) return std::nullopt;
  }
  return token;
}

void DescriptionParser::place(FaultSource& source, Fields fields) const {
  const std::vector<FieldSpan>& log = in_.log();
  // A last index below the first is taken as the first, so Fields{1} covers field 1 alone. The
  // span starts at the first field and grows to the last field on the same line. For example,
  // fields 1 to 3 at columns 5-8, 10-12 and 14-20 give 5 to 20. Nothing is placed if the first
  // field is unlogged or on another line.
  const int last = std::max(fields.first, fields.last);
  if (fields.first < 0 || static_cast<std::size_t>(fields.first) >= log.size()) return;
  const FieldSpan& first = log[static_cast<std::size_t>(fields.first)];
  if (first.line != source.line) return;
  source.column = first.column;
  source.end_column = first.end_column;
  for (int i = fields.first + 1; i <= last && static_cast<std::size_t>(i) < log.size(); ++i) {
    const FieldSpan& next = log[static_cast<std::size_t>(i)];
    if (next.line == source.line) source.end_column = next.end_column;
  }
}

FaultElement DescriptionParser::element_here() const {
  FaultElement e;
  e.file = file_;
  e.first_line = token_line_;
  e.last_line = token_line_;
  // The element runs from the keyword line to the last line any of its values was read from.
  for (const FieldSpan& f : in_.log()) e.last_line = std::max(e.last_line, f.line);
  e.keyword = token_;
  return e;
}

FaultSource DescriptionParser::here(Fields fields) const {
  FaultSource source{file_, token_line_, {}};
  place(source, fields);
  source.element = element_here();
  return source;
}

ReadFailure DescriptionParser::value_refused(const std::string& what, int number, FieldSpan at, FaultElement element) {
  ReadFailure failure(what, at.line, at.column, at.end_column);
  failure.source().cause = kCauseValueOutOfRange;
  failure.source().value = number;
  element.role = FaultElement::Role::kAtFault;
  failure.source().element = std::move(element);
  return failure;
}

FieldSpan DescriptionParser::value_span(int number) const {
  const std::vector<FieldSpan>& log = in_.log();
  return number >= 0 && static_cast<std::size_t>(number) < log.size() ? log[static_cast<std::size_t>(number)]
                                                                      : FieldSpan{token_line_, 0, 0};
}

void DescriptionParser::complete(ReadFailure& failure) const {
  FaultSource& source = failure.source();
  // The reader fails before it logs the field at fault: it is the next value.
  if (source.line != 0 && source.cause != 0 && source.value == 0) source.value = static_cast<int>(in_.log().size());
  if (source.line == 0) {
    // A value that did not fit where it is stored: the values it came from.
    source.line = token_line_;
    const int read = static_cast<int>(in_.log().size());
    place(source, blame_.value_or(Fields{0, read - 1}));
  }
  if (!failure.in_element() || source.element.first_line > 0 || token_line_ == 0) return;
  source.element = element_here();
  source.element.file = file_;
  // A fault past the element's last line means the reader crossed into the next line looking for a
  // value this keyword still needed.
  if (source.line > token_line_ && source.line > source.element.last_line) {
    // The field at fault was wanted as one more value of this keyword line.
    source.element.role = FaultElement::Role::kTooFewValues;
    source.element.value = static_cast<int>(in_.log().size());
  }
}

Flow DescriptionParser::stop(int code, Fields fields) {
  close_and_delete();
  record_fault(m_, code, here(fields));
  return Flow::kStop;
}

Flow DescriptionParser::stop_at(int code, std::int64_t position, Fields fields) {
  stop(code, fields);
  // stop records no position, so the position is set here once the fault is in.
  m_.error_position = static_cast<std::int32_t>(position);
  return Flow::kStop;
}

Flow DescriptionParser::beyond_track(std::int64_t p, std::string_view what, std::int64_t margin) {
  FaultSource source = here({1});
  // For example, if cell length times track_upper is 1000 m and the margin is 10, the last
  // position reported is 990 m.
  const std::int64_t last = std::int64_t{kCellLength} * m_.track_upper - margin;
  source.detail = "the " + std::string(what) + " at " + std::to_string(p) + " m lies beyond " + std::to_string(last) +
                  " m, the last position this track allows";
  record_fault_at(m_, kBeyondTrack, p, std::move(source));
  return Flow::kLeave;
}

Flow DescriptionParser::before_track(std::int64_t p, std::string_view what) {
  FaultSource source = here({1});
  source.detail = "the " + std::string(what) + " at " + std::to_string(p) + " m would take a cell before cell 0";
  record_fault_at(m_, kBeyondTrack, p, std::move(source));
  return Flow::kLeave;
}

void DescriptionParser::require_track() const {
  if (!m_.has_track()) throw ReadFailure("no line length before this line", token_line_);
}

bool DescriptionParser::outside(std::int64_t p, std::int64_t margin) const {
  require_track();
  // This uses the same limit as beyond_track: p is outside when p + margin exceeds the track
  // length. Asking before any line length throws a ReadFailure.
  return p + margin > std::int64_t{kCellLength} * m_.track_upper;
}

void DescriptionParser::warn(int number, Fields fields, std::string message, std::vector<WarningNote> notes) {
  if (warnings_ == nullptr) return;
  FaultSource at{file_, token_line_, {}};
  place(at, fields);
  warnings_->push_back(
      {number, file_, token_line_, at.column, at.end_column, std::move(message), {}, std::move(notes)});
}

void DescriptionParser::warn(const Findings& findings) {
  for (const Finding& f : findings) warn(f.number, {f.first_value, f.last_value}, f.message);
}

void DescriptionParser::keyword_read(bool acted, std::string_view hint) {
  // A line that acted as a keyword warns only when the keyword looks misread: a field with '-'
  // after two comments, a field after a comment's comma on the same line, or a section line. Its
  // line and keyword are kept for the passed-over warnings below.
  if (acted) {
    if (contains(token_, "-")) {
      warn(kWarnReadAsKeyword, {0},
           "'" + field_excerpt(token_) + "' is read as a keyword: only two comment fields in a row are passed over");
    } else if (comment_line_ == token_line_) {
      warn(kWarnReadAsKeyword, {0},
           "'" + field_excerpt(token_) + "' is read as a keyword: the comma before it ends the comment of this line");
    } else if (section_line(token_)) {
      warn(kWarnReadAsKeyword, {0}, "the section line '" + field_excerpt(token_) + "' holds a keyword and is read as one");
    }
    acted_line_ = token_line_;
    acted_keyword_ = token_;
    return;
  }
  // Blank fields, comments, section lines and a line already warned about give no warning, so each
  // passed-over line is reported once.
  if (blank_only(token_) || contains(token_, "-") || section_line(token_) || passed_line_ == token_line_) return;
  passed_line_ = token_line_;
  // On the line of the last acted keyword, a number means one value too many, and other text means
  // a comma split an unquoted text.
  if (acted_line_ == token_line_ && looks_like_a_value(token_)) {
    warn(kWarnPassedOver, {0},
         "'" + field_excerpt(token_) + "' is one value more than the '" + field_excerpt(acted_keyword_) +
             "' line takes: it is read as a keyword and passed over");
  } else if (acted_line_ == token_line_) {
    warn(kWarnPassedOver, {0},
         "'" + field_excerpt(token_) + "' comes after the values the '" + field_excerpt(acted_keyword_) +
             "' line takes: it is read as a keyword and passed over (a text that holds a comma must be quoted)");
  } else {
    warn(kWarnPassedOver, {0}, "'" + field_excerpt(token_) + "' holds no keyword: the line is passed over" + std::string(hint));
  }
}

void DescriptionParser::setting_line(std::string_view which) {
  // Setting lines are tracked only while warnings are being collected.
  if (warnings_ == nullptr) return;
  for (auto& [name, line] : settings_) {
    if (name != which) continue;
    warn(kWarnReplacedSetting, {0},
         "this '" + std::string(which) + "' line replaces the one of line " + std::to_string(line),
         {{file_, line, "the '" + std::string(which) + "' line replaced"}});
    // The entry moves to this line, so a third repeat names the second line, not the first.
    line = token_line_;
    return;
  }
  settings_.emplace_back(which, token_line_);
}

}  // namespace sb
