// What a diagnostic says of a recorded fault: the cause, the place, the
// occupants of taken cells and the other lines that matter, and the fix.

#include <string>

#include "analysis/diagnostic_record.h"
#include "analysis/fault_wording.h"
#include "compiler/cell_occupant.h"
#include "compiler/fault_analysis.h"
#include "model/code_explanation.h"
#include "model/error_catalogue.h"
#include "text/windows1252.h"

namespace sb {
namespace {

std::string utf8(std::string_view windows1252) { return windows1252_to_utf8(windows1252); }

/// The first field of a line of a description: its keyword as written.
std::string keyword_at(const DescriptionTexts& texts, const FaultElement& e) {
  // A keyword the analysis already found wins. Otherwise the first comma-separated field of the
  // element's first line is read and trimmed of blanks and tabs; it is empty when the texts hold
  // no bytes.
  if (!e.keyword.empty()) return e.keyword;
  const std::string_view line = line_of(texts.text(e.file), e.first_line);
  const std::string_view field = line.substr(0, line.find(','));
  const auto first = field.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = field.find_last_not_of(" \t");
  return std::string(field.substr(first, last - first + 1));
}

std::string file_word(DescriptionFile file) { return file == DescriptionFile::kLine ? "line file" : "train file"; }

/// "the 'segnale' line 12" of an element, or "line 12".
std::string element_words(const DescriptionTexts& texts, const FaultElement& e) {
  constexpr std::size_t kLongest = 40;
  std::string keyword = keyword_at(texts, e);
  // Keywords longer than 40 bytes are cut to 40 and marked with "...".
  if (keyword.size() > kLongest) keyword = keyword.substr(0, kLongest) + "...";
  const std::string line = std::to_string(e.first_line);
  return keyword.empty() ? "line " + line : "the '" + utf8(keyword) + "' line " + line;
}

DiagnosticNote note_at(const DescriptionTexts& texts, DescriptionFile file, int line, std::string message) {
  // A line of 0 or less means no place, so the note names the file but carries no line.
  return {texts.name(file), line > 0 ? std::optional<int>(line) : std::nullopt, std::move(message)};
}

/// "cell 454 is taken by the station FIRENZE RIFREDI, train file line 25".
DiagnosticNote taken_cell_note(const ScenarioModel& m, const Provenance* provenance, const DescriptionTexts& texts,
                               std::int64_t cell) {
  const TrackCell& held = m.cell(cell);
  // Without provenance the source is empty, so the message names only the occupant and adds no
  // source.
  const SourceLine source = provenance != nullptr ? provenance->of(cell, CellPart::kObject) : SourceLine{};
  std::string message = "cell " + std::to_string(cell) + " is taken by " + utf8(occupant_name(m, held));
  if (source) message += ", " + source_name(source);
  return note_at(texts, file_of(source), source.line, std::move(message));
}

/// The same seen from the occupant's line: "this maximum-speed board takes
/// cell 454, which the 'segnale' line 59 of the train file needs: error 16 there".
std::string taken_cell_counterpart(const ScenarioModel& m, const DescriptionTexts& texts, std::int64_t cell) {
  const FaultSource& src = m.fault_source;
  std::string occupant = utf8(occupant_name(m, m.cell(cell)));
  // "the station X" becomes "this station X", because the text is shown on the occupant's own
  // line.
  if (occupant.rfind("the ", 0) == 0) occupant.replace(0, 4, "this ");
  // Names the element at fault when the analysis found one; otherwise it names only the line the
  // fault was recorded on.
  std::string needs = src.element.first_line > 0
                          ? element_words(texts, src.element) + " of the " + file_word(src.element.file)
                          : "line " + std::to_string(src.line) + " of the " + file_word(src.file);
  return occupant + " takes cell " + std::to_string(cell) + ", which " + needs + " needs: error " +
         std::to_string(m.error_code) + " there";
}

/// The note that ties the reported place to the element at fault elsewhere.
std::optional<DiagnosticNote> element_note(const FaultElement& e, const DescriptionTexts& texts) {
  // An element without a first line has nowhere to point, so it gets no note.
  if (e.first_line == 0) return std::nullopt;
  const std::string words = element_words(texts, e);
  switch (e.role) {
    case FaultElement::Role::kTooFewValues:
      return note_at(
          texts, e.file, e.first_line,
          "this field is read as value " + std::to_string(e.value) + " of " + words + ", which holds too few values");
    case FaultElement::Role::kValueStored:
      return note_at(texts, e.file, e.first_line, "the value refused here was set by " + words);
    case FaultElement::Role::kRepeated:
      return note_at(texts, e.file, e.first_line,
                     "the line description left a position beyond the track at " + words + " of the " +
                         file_word(e.file) + " (position " + std::to_string(e.position) +
                         " m), and the train description stops at its first signal or slowdown after one: fix that "
                         "line");
    case FaultElement::Role::kWrongValues:
      return note_at(
          texts, e.file, e.first_line,
          words + " of the " + file_word(e.file) + " holds a first or second value that is not a multiple of 50");
    default: return std::nullopt;
  }
}

/// The station before the one refused with code 22, named by the provenance.
std::optional<DiagnosticNote> previous_station_note(const ScenarioModel& m, const Provenance* provenance,
                                                    const DescriptionTexts& texts) {
  if (provenance == nullptr) return std::nullopt;
  // Walks the header backwards from the entry before kFirstBoardEntry. j stays above
  // kFirstStationEntry, so j - 1 never falls before it. The refused station is the entry at the
  // error position that came from the train description, and the note names the entry just before
  // it and where its area ends.
  for (int j = kFirstBoardEntry - 1; j > kFirstStationEntry; --j) {
    const HeaderEntry& e = m.header[static_cast<std::size_t>(j)];
    if (e.*station_field::position != m.error_position || provenance->entries[j].origin != SourceLine::Origin::kTrain)
      continue;
    const HeaderEntry& before = m.header[static_cast<std::size_t>(j - 1)];
    const SourceLine source = provenance->entries[static_cast<std::size_t>(j - 1)];
    return note_at(texts, file_of(source), source.line,
                   "the area of the station " + utf8(before.*station_field::name) + ", " + source_name(source) +
                       ", ends at " + std::to_string(before.*station_field::area_end) + " m");
  }
  return std::nullopt;
}

std::string message_of(const ScenarioModel& m) {
  const FaultSource& src = m.fault_source;
  std::string message(error_cause_meaning(m.error_code, src.cause));
  // The detail quotes the description, which is Windows-1252 text.
  if (!src.detail.empty()) message += ": " + utf8(src.detail);
  // Only codes that carry a position add one, as in "signal on an occupied cell (position 22650
  // m)".
  if (error_has_position(m.error_code)) message += " (position " + std::to_string(m.error_position) + " m)";
  return message;
}

/// The place, the quoted line and the help of a diagnostic about `code`.
void locate(Diagnostic& d, const DescriptionTexts& texts, DescriptionFile file, int line, int column, int end_column) {
  d.file = texts.name(file);
  // Without a shown file name or a positive line, the diagnostic keeps no place and quotes
  // nothing. A column is kept only together with a line, and end_column is raised to at least
  // column, so an editor's range is never inverted.
  if (d.file && line > 0) {
    d.line = line;
    d.source_line = utf8(line_of(texts.text(file), line));
    if (column > 0) {
      d.column = column;
      d.end_column = std::max(end_column, column);
    }
  }
  // Help is set even when the diagnostic has no place, as long as the catalogue explains the code.
  if (const auto explained = explain_code(d.code)) d.help = explained->how_to_fix;
}

/// Notes of a post-pass fault: the signal or slowdown it worked for, and what stood in its way.
void post_pass_notes(Diagnostic& d, const ScenarioModel& m, const Provenance* provenance, const DescriptionTexts& texts,
                     const FaultAnalysis& a) {
  if (a.element.first_line > 0) {
    // A fault with code kWarningLookBackBlocked worked for a signal; any other post-pass fault
    // worked for a slowdown.
    const std::string what = m.error_code == kWarningLookBackBlocked ? "signal" : "slowdown";
    d.notes.push_back(note_at(texts, a.element.file, a.element.first_line,
                              "the compiler added these points for the " + what + " of " +
                                  element_words(texts, a.element) + " of the " + file_word(a.element.file)));
  }
  for (std::int64_t cell : a.taken_cells) d.notes.push_back(taken_cell_note(m, provenance, texts, cell));
}

}  // namespace

Diagnostic diagnose(const ScenarioModel& model, const DescriptionTexts& texts, const Provenance* provenance) {
  const FaultSource& src = model.fault_source;
  Diagnostic d;
  d.code = std::to_string(model.error_code);
  d.message = message_of(model);
  if (error_has_position(model.error_code)) d.position_m = model.error_position;
  locate(d, texts, src.file, src.line, src.column, src.end_column);
  const FaultAnalysis a = analyse_fault(model, provenance);
  // A fault that names no description comes from a pass after reading. It gets only the post-pass
  // notes, with no element note, cause help or suggestion. A missing line description is the one
  // such fault that takes the full path.
  if (src.file == DescriptionFile::kNone && model.error_code != kNoLineDescription) {
    post_pass_notes(d, model, provenance, texts, a);
    return d;
  }
  if (auto note = element_note(src.element, texts)) d.notes.push_back(std::move(*note));
  for (std::int64_t cell : a.taken_cells) {
    // A taken cell outside the track has no occupant to name, so it is skipped.
    if (!model.in_track(cell)) continue;
    d.notes.push_back(taken_cell_note(model, provenance, texts, cell));
    // The counterpart lets an editor show the same clash from the occupant's line when that line
    // lies in the other description.
    d.notes.back().counterpart = taken_cell_counterpart(model, texts, cell);
  }
  if (model.error_code == kStationsTooClose) {
    if (auto note = previous_station_note(model, provenance, texts)) d.notes.push_back(std::move(*note));
  }
  if (model.error_code == kRunTimeFailure) word_read_failure(d, src, texts);
  help_for_cause(d, model.error_code, src.cause);
  // Passes the first taken cell, or -1 when the analysis found none.
  suggest_for_fault(d, model, a.taken_cells.empty() ? -1 : a.taken_cells.front());
  return d;
}

Diagnostic diagnose(const ScenarioModel& model, const std::string& line_file, const std::string& train_file) {
  // The texts are empty, so no line is quoted, and keywords come only from what the analysis
  // found.
  return diagnose(model, DescriptionTexts{line_file, train_file, {}, {}});
}

Diagnostic diagnose_stamp(int number, const ScenarioModel& model, const DescriptionTexts& texts,
                          const Provenance* provenance) {
  Diagnostic d;
  d.code = std::to_string(number);
  d.message = std::string(error_meaning(number));
  // A stamp fault lies in no description: name(kNone) gives no file, so the diagnostic has no
  // place, only the code's help.
  locate(d, texts, DescriptionFile::kNone, 0, 0, 0);
  const FaultAnalysis a = analyse_stamp_fault(model, provenance);
  for (std::int64_t cell : a.taken_cells) {
    // Only cells that are still occupied are named, since a free cell has no occupant.
    if (!is_free(model.cell(cell))) d.notes.push_back(taken_cell_note(model, provenance, texts, cell));
  }
  // The slowdown note needs both a subject cell and an element with a line to point at.
  if (a.subject_cell >= 0 && a.element.first_line > 0) {
    d.notes.push_back(note_at(texts, a.element.file, a.element.first_line,
                              "the compiler put that point there for the slowdown of " +
                                  element_words(texts, a.element) + " of the " + file_word(a.element.file)));
  }
  return d;
}

Diagnostic diagnose_warning(const Warning& w, const DescriptionTexts& texts) {
  Diagnostic d;
  d.severity = Severity::kWarning;
  // The "W" prefix, as in "W1", keeps warning codes apart from error codes.
  d.code = "W" + std::to_string(w.number);
  d.message = std::string(warning_meaning(w.number)) + ": " + utf8(w.message);
  d.position_m = w.position;
  locate(d, texts, w.file, w.line, w.column, w.end_column);
  for (const WarningNote& note : w.notes) {
    std::string message = utf8(note.message);
    if (note.line > 0 && note.file != DescriptionFile::kNone) {
      message += ", " + file_word(note.file) + " line " + std::to_string(note.line);
    }
    d.notes.push_back(note_at(texts, note.file, note.line, std::move(message)));
  }
  suggest_for_warning(d, w, texts);
  return d;
}

}  // namespace sb
