#pragma once
// Diagnostics: one record per fault or warning, with where it lies in the
// descriptions, what else matters and how to fix it, and the diagnosis that
// fills it from a recorded fault. The views print the same record four ways:
// on the terminal, as JSON, on the preview page and in the editor.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/provenance.h"
#include "compiler/warnings.h"
#include "model/model.h"

namespace sb {

enum class Severity : std::uint8_t { kError, kWarning };

/// Another place that matters to a diagnostic, or a remark without a place.
struct DiagnosticNote {
  std::optional<std::string> file;  ///< the description as the author named it
  std::optional<int> line;
  std::string message;
  /// How the check got here rather than what the fault is: the terminal shows
  /// it only when asked to be verbose; the JSON always holds it.
  bool verbose = false;
  /// What the note's own line does to the fault, said from that line ("this
  /// maximum-speed board takes cell 454, which ... needs"): an editor shows it
  /// there when the line lies in the other description. Empty: not told.
  std::string counterpart{};
};

/// An edit that certainly fixes a diagnostic, as an editor's quick fix
/// applies it: the text from `column` to `end_column` of `line` becomes `replacement`.
struct DiagnosticFix {
  std::string file;
  int line = 0;
  int column = 0;
  int end_column = 0;
  std::string replacement;
  std::string title;  ///< "replace with `stazione`"
};

/// One fault or warning. Lines and columns count from 1; `end_column` is one
/// past the last character of the field at fault (a character is a byte of
/// the Windows-1252 description, a tab one character), so that an editor's
/// range is [column - 1, end_column - 1).
struct Diagnostic {
  std::optional<std::string> file;  ///< the description as the author named it
  std::optional<int> line;
  std::optional<int> column;
  std::optional<int> end_column;
  Severity severity = Severity::kError;
  std::string code;     ///< "16", "W1"
  std::string message;  ///< "signal on an occupied cell (position 22650 m)"
  std::optional<std::int32_t> position_m;
  std::vector<DiagnosticNote> notes;
  std::string help;         ///< how to fix this case
  std::string source_line;  ///< the line at fault as UTF-8, quoted under the diagnostic; empty: none
  std::vector<DiagnosticFix> fixes;
  /// A warning about content that never reaches the simulator (a line passed
  /// over, an object a station replaced): `check` counts it as an error.
  bool loses_content = false;
};

/// The two descriptions a diagnostic points into: the names to show and, to
/// quote their lines, their bytes (left empty, nothing is quoted).
struct DescriptionTexts {
  std::string line_file;
  std::string train_file;
  std::string_view line_text;
  std::string_view train_text;

  /// The name shown for a file; nothing for none.
  std::optional<std::string> name(DescriptionFile file) const;
  std::string_view text(DescriptionFile file) const;
};

/// The diagnostic of the model's recorded fault (code not 0); `provenance`,
/// when given, names the occupants of taken cells.
Diagnostic diagnose(const ScenarioModel& model, const DescriptionTexts& texts, const Provenance* provenance = nullptr);
/// The same, naming the two descriptions only.
Diagnostic diagnose(const ScenarioModel& model, const std::string& line_file, const std::string& train_file);
/// The diagnostic of a stamp place found taken (1250 or 1251).
Diagnostic diagnose_stamp(int number, const ScenarioModel& model, const DescriptionTexts& texts,
                          const Provenance* provenance);
/// The diagnostic of a warning.
Diagnostic diagnose_warning(const Warning& warning, const DescriptionTexts& texts);

/// Line `line` (1-based) of a description, without its line end; the same
/// line ends as the field reader's (CR LF, LF, CR). Empty past the end.
std::string_view line_of(std::string_view text, int line);

/// The diagnostics of one scenario in file order, errors and warnings together.
struct CheckReport {
  std::vector<Diagnostic> diagnostics;
  int errors = 0;
  int warnings = 0;
};

/// The errors of a report that the build recorded, leaving out the content
/// it passed over, which the check counts as errors but the files never hold.
int recorded_errors(const CheckReport& report);

/// "1 error", "2 warnings".
std::string counted(int n, const std::string& what);

}  // namespace sb
