#include "documents/slowdown_order.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace sb {
namespace {

// Rule under the column heading; it also closes the table.
constexpr const char* kOrderTableRule = " |___|____________________________|____________|__________|_________|____________|";

// A row left free for the slowdowns added by hand.
constexpr const char* kBlankRow = " |   |                            |            |          |         |            |";
constexpr std::size_t kBlankRows = 25;

constexpr const char* kOrderHeading[] = {
    "",
    "                               Modulo M. 3",
    "                           ORDINE DI RALLENTAMENTO",
    " ________________________________________________________________________________",
    "  Linea FIRENZE-BOLOGNA",
    "",
    "  Si ordina al macchinista del treno 1536 di effettura i seguenti rallentamenti",
    "  _______________________________________________________________________________",
    " |   |                            |Inizio dopo |          |         |            |",
    " | N.|      FRA LE STAZIONI       | il cippo   | Velocita'|Lunghezza|Prescrizioni|",
    " |   |   (o nelle Stazioni di)    |chilometrico|          |   metri | specifiche |",
    kOrderTableRule,
};

// The one slowdown of this scenario, filled in.
constexpr const char* kSlowdownRow =
    " | 1 | MONZUNO-VADO               |   70.000   |     30   |   1000  |            |";

// The key to the prescriptions, in the order of the printed form (D before C).
constexpr const char* kKey[] = {
    "",
    "              Prescrizioni specifiche",
    " A - Da rispettare con tutto il treno (per i treni viaggiatori)",
    " B - Interessa anche la stazione di.......",
    " D - Rallentamneto N. ... e N. ...  sono contigui",
    " C - Da rispettare dalle ore ....  alle ore ..... di tutti",
    "     i giorni esclusi i seguenti:.........",
};

}  // namespace

TextLines slowdown_order_content() {
  TextLines lines(std::begin(kOrderHeading), std::end(kOrderHeading));
  lines.emplace_back(kSlowdownRow);
  lines.insert(lines.end(), kBlankRows, std::string(kBlankRow));
  lines.emplace_back(kOrderTableRule);
  lines.insert(lines.end(), std::begin(kKey), std::end(kKey));
  lines.emplace_back(kEndMarker);
  return lines;
}

void dati_rallentamenti(Folder& folder, const ScenarioIdentity& identity) {
  write_fixed_text(folder, identity.slowdown_order_file(), slowdown_order_content());
}

}  // namespace sb
