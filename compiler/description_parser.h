#pragma once
// `memorizza_dati`: reads the line description, then the train description,
// into the scenario model, deleting each once read. Both parsers share one
// base: the field reader, the comment-token loop and the verbs that record a
// fault and stop.

#include <cstdint>
#include <optional>
#include <string>

#include "compiler/field_reader.h"
#include "compiler/provenance.h"
#include "model/model.h"
#include "platform/folder.h"

namespace sb {

/// Working values the line half leaves for the train half.
struct LineHandover {
  std::int32_t board_slot = kFirstBoardEntry;  ///< header entry the next indication board would take
};

/// The line half. Returns false when the parse stops here (the train half does
/// not run); a position beyond the track only ends the line's body and returns true.
/// Throws ReadFailure on a run-time failure. With `provenance`, records which
/// line made what.
bool parse_line_description(ScenarioModel& model, Folder& folder, LineHandover& handover,
                            Provenance* provenance = nullptr);

/// The train half, run after the line half. Throws ReadFailure on a run-time failure.
void parse_train_description(ScenarioModel& model, Folder& folder, const LineHandover& handover,
                             Provenance* provenance = nullptr);

/// Both halves, with the failure handler: a run-time failure closes the files,
/// deletes each description that still exists and records code 25.
void memorizza_dati(ScenarioModel& model, Folder& folder, Provenance* provenance = nullptr);

/// What the reading loop does after a keyword's action.
enum class Flow {
  kNext,   ///< read the next keyword
  kLeave,  ///< leave the loop and finish the profiles
  kStop,   ///< the parse returns at once
};

/// The shared part of the line and train parsers.
class DescriptionParser {
 protected:
  /// `name` is the description's file name in `folder`, deleted when the parse stops.
  DescriptionParser(ScenarioModel& model, Folder& folder, FaultSource::File file, std::string name, std::string bytes,
                    Provenance* provenance);

  /// Runs `parse`; a failure raised without a line (a value that did not fit
  /// its field) gets the line of the keyword being read.
  template <typename Parse>
  auto naming_lines(Parse parse) -> decltype(parse()) {
    try {
      return parse();
    } catch (const ReadFailure& failure) {
      if (failure.line() == 0) throw ReadFailure(failure.what(), token_line_);
      throw;
    }
  }

  /// Reads one keyword field and remembers its line.
  std::string read_token();
  /// The next keyword field, passing over up to two comment fields in a row;
  /// nothing when the file ends first.
  std::optional<std::string> next_token();

  /// Where the current keyword is, for a recorded fault.
  FaultSource here() const { return {file_, token_line_, {}}; }
  /// Deletes the description: it has been read.
  void close_and_delete() { folder_.remove(name_); }
  /// Deletes the description, records `code` and ends the parse.
  Flow stop(int code);
  Flow stop_at(int code, std::int64_t position);
  /// A position beyond the track records code 15 and leaves the loop.
  Flow beyond_track(std::int64_t p);
  /// True when p + margin lies past the last cell; a run-time failure while
  /// there is no track yet.
  bool outside(std::int64_t p, std::int64_t margin = 100) const;
  void require_track() const;

  /// The keyword line being read, as provenance names it.
  SourceLine source_here() const;
  /// Runs `act`, crediting the current line with every part of cells first
  /// to last that it changed.
  template <typename Act>
  Flow watching(std::int64_t first, std::int64_t last, Act act) {
    if (provenance_ == nullptr) return act();
    const CellWatch watch(m_, first, last);
    const Flow flow = act();
    watch.credit(m_, *provenance_, source_here());
    return flow;
  }
  /// Credits `source` with one part of one cell, or one header entry.
  void credit(std::int64_t cell, CellPart part, SourceLine source) {
    if (provenance_ != nullptr) provenance_->set(cell, part, source);
  }
  void credit_entry(std::int64_t entry, SourceLine source) {
    if (provenance_ != nullptr) provenance_->entries.at(static_cast<std::size_t>(entry)) = source;
  }
  /// Runs one keyword's action, crediting its line with the settings it wrote.
  template <typename Act>
  auto setting(Act act) -> decltype(act()) {
    if (provenance_ == nullptr) return act();
    const SettingsWatch watch(m_);
    auto result = act();
    watch.credit(m_, *provenance_, source_here());
    return result;
  }

  ScenarioModel& m_;
  Folder& folder_;
  Provenance* const provenance_;

 private:
  const FaultSource::File file_;
  const std::string name_;
  const std::string bytes_;  ///< declared before the reader, which views it

 protected:
  FieldReader in_;
  int token_line_ = 0;
};

}  // namespace sb
