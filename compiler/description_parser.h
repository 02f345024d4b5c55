#pragma once
// `memorizza_dati`: reads the line description, then the train description,
// into the scenario model, deleting each once read. Both parsers share one
// base: the field reader, the comment-token loop and the verbs that record a
// fault and stop.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/field_reader.h"
#include "compiler/provenance.h"
#include "compiler/warnings.h"
#include "model/model.h"
#include "platform/folder.h"

namespace sb {

/// What a build records beside the model when asked (where each part came
/// from, the warnings; either may be left out), and whether it draws the
/// route plan's points.
struct BuildRecord {
  Provenance* provenance = nullptr;
  Warnings* warnings = nullptr;
  /// False: the route plan's points are not drawn and no grid is made; the
  /// curves are still followed metre by metre, so every fault and every other
  /// part of the model stay the same. For builds that only look for faults.
  bool route_plan_points = true;
};

/// Working values the line half leaves for the train half.
struct LineHandover {
  std::int32_t board_slot = kFirstBoardEntry;  ///< header entry the next indication board would take
  /// The kilometric-progressive lines in force (tre, due, uno) whose first or
  /// second value is not a multiple of 50, for the fault the train half records.
  std::array<std::optional<FaultSource>, 3> uneven_progressives;
};

/// The line half. Returns false when the parse stops here (the train half does
/// not run); a position beyond the track only ends the line's body and returns true.
/// Throws ReadFailure on a run-time failure. With `provenance`, records which
/// line made what.
bool parse_line_description(ScenarioModel& model, Folder& folder, LineHandover& handover, BuildRecord record = {});

/// The train half, run after the line half. Throws ReadFailure on a run-time failure.
void parse_train_description(ScenarioModel& model, Folder& folder, const LineHandover& handover,
                             BuildRecord record = {});

/// Both halves, with the failure handler: a run-time failure closes the files,
/// deletes each description that still exists and records code 25.
void memorizza_dati(ScenarioModel& model, Folder& folder, Provenance* provenance = nullptr);
void memorizza_dati(ScenarioModel& model, Folder& folder, BuildRecord record);

/// Values of the keyword line being read, by number: 0 is the keyword, 1 its
/// first value. `last` below `first` means `first` alone.
struct Fields {
  int first = 0;
  int last = -1;
};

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
                    BuildRecord record);

  /// Runs `parse`; a failure raised without a line (a value that did not fit
  /// its field) gets the line of the keyword being read, and every failure the
  /// element whose values were being read.
  template <typename Parse>
  auto naming_lines(Parse parse) -> decltype(parse()) {
    try {
      return parse();
    } catch (ReadFailure& failure) {
      complete(failure);
      throw;
    }
  }
  void complete(ReadFailure& failure) const;
  /// A value refused where the model stores it, blamed on value `number` at
  /// `at` of `element`, the line that gave it, in the author's words `what`.
  static ReadFailure value_refused(const std::string& what, int number, FieldSpan at, FaultElement element);
  /// Where value `number` of the keyword line being read lies.
  FieldSpan value_span(int number) const;

  /// Reads one keyword field and remembers its line.
  std::string read_token();
  /// The next keyword field, passing over up to two comment fields in a row;
  /// nothing when the file ends first.
  std::optional<std::string> next_token();

  /// Where the current keyword is, for a recorded fault: its line, the
  /// columns of `fields` on it and the element being read.
  FaultSource here(Fields fields = {}) const;
  /// The keyword line being read, as an element at fault.
  FaultElement element_here() const;
  /// Deletes the description: it has been read.
  void close_and_delete() { folder_.remove(name_); }
  /// Deletes the description, records `code` and ends the parse.
  Flow stop(int code, Fields fields = {});
  Flow stop_at(int code, std::int64_t position, Fields fields = {1});
  /// A position beyond the track records code 15 and leaves the loop. `what`
  /// names the element; `margin` is the room its range test leaves.
  Flow beyond_track(std::int64_t p, std::string_view what, std::int64_t margin = 100);
  /// The same for an element that would take a cell before cell 0.
  Flow before_track(std::int64_t p, std::string_view what);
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

  /// The columns of `fields` in `source`, when they lie on its line.
  void place(FaultSource& source, Fields fields) const;

  /// Records a warning about `fields` of the keyword line being read.
  void warn(int number, Fields fields, std::string message, std::vector<WarningNote> notes = {});
  /// Records what a value check found about the keyword line being read.
  void warn(const Findings& findings);
  bool warning() const { return warnings_ != nullptr; }
  /// After each keyword field: `acted` tells whether any keyword test matched.
  /// A field that holds no keyword is passed over without a word, and a comment
  /// or section line that holds one is read as a keyword: both are warned of.
  void keyword_read(bool acted, std::string_view hint = {});
  /// Notes a line of a setting of which only the last counts (`which` names
  /// it), with a warning when it replaces an earlier one.
  void setting_line(std::string_view which);

  ScenarioModel& m_;
  Folder& folder_;
  Provenance* const provenance_;
  Warnings* const warnings_;

 private:
  const FaultSource::File file_;
  const std::string name_;
  const std::string bytes_;  ///< declared before the reader, which views it

 protected:
  FieldReader in_;
  int token_line_ = 0;
  std::string token_;  ///< the keyword field being acted on, as written
  /// Values a stored value that does not fit is blamed on, while it is stored.
  std::optional<Fields> blame_;
  /// Line of the comment field passed over right before the current token; 0: none.
  int comment_line_ = 0;

 private:
  /// The settings read once, by name, with the line that set them.
  std::vector<std::pair<std::string, int>> settings_;
  int acted_line_ = 0;   ///< line of the last keyword that acted, for a field passed over after it
  int passed_line_ = 0;  ///< line of the last field passed over: one warning a line
  std::string acted_keyword_;
};

}  // namespace sb
