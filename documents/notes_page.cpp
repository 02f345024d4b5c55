/*
 * Supplies the fixed text of the notes page and writes it under the scenario's notes file name.
 */
#include "documents/notes_page.h"

#include <iterator>

namespace sb {
namespace {

// Windows-1252: one byte per accented letter.
constexpr const char* kNotes[] = {
    "Autore:",
    "Ilario Brunzatti.",
    "",
    "Il tracciato riproduce al 95% la linea da Firenze a Bologna C.le.",
    "L'editor \xE8 stato ricavato da piantine topografiche in scala 1:50.000",
    "e da orari di servizio generali, datato 1995.",
    "Il treno non presenta particolari difficolt\xE0 di guida, simulando il lavoro",
    "quotidiano dei macchinisti, dove tutto funziona bene.",
};

}  // namespace

TextLines notes_content() {
  // The eight lines are copied in order, including the empty third one. kEndMarker is then
  // appended as the last line.
  TextLines lines(std::begin(kNotes), std::end(kNotes));
  lines.emplace_back(kEndMarker);
  return lines;
}

void dati_note(Folder& folder, const ScenarioIdentity& identity) {
  // The content is rebuilt on each call. Only the file name depends on `identity`.
  write_fixed_text(folder, identity.notes_file(), notes_content());
}

}  // namespace sb
