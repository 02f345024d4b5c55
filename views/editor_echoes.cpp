/*
 * Copies a diagnostic onto the lines of the other file that its notes name, so both sides of a
 * fault that spans two files are marked.
 */
#include "views/editor_echoes.h"

#include <string>

namespace sb {

std::vector<Diagnostic> echoes_of(const Diagnostic& d) {
  std::vector<Diagnostic> echoes;
  if (!d.file || !d.line) return echoes;
  const std::string kind = d.severity == Severity::kError ? "error " : "warning ";
  for (const DiagnosticNote& note : d.notes) {
    // Only a non-verbose note with a known line, in a different file from the fault, gives an
    // echo.
    if (note.verbose || !note.file || !note.line || *note.file == *d.file) continue;
    Diagnostic echo;
    echo.file = note.file;
    echo.line = note.line;
    echo.severity = d.severity;
    echo.code = d.code;
    echo.position_m = d.position_m;
    echo.message = !note.counterpart.empty() ? note.counterpart
                                             : kind + d.code + " at " + *d.file + " line " + std::to_string(*d.line) +
                                                   " names this line: " + note.message;
    echo.notes.push_back({d.file, d.line, kind + d.code + " here: " + d.message});
    echoes.push_back(std::move(echo));
  }
  return echoes;
}

}  // namespace sb
