/*
 * Supplies the fixed text of the train card and writes it under the scenario's train card file
 * name. train_card_content lays down the boxed heading and then the timetable rows. It then closes
 * the table with the same rule that ends the heading, followed by an empty line and the end
 * marker. The rule is shared so that the table opens and closes with identical bars.
 */
#include "documents/train_card.h"

#include <iterator>

namespace sb {
namespace {

// Rule under the column heading; it also closes the table.
constexpr const char* kCardTableRule =
    " |_____|_____|__________|_____|____________________________|________________|_____|";

// Box lines are aligned by character count, so an edit must keep every bar in its column. The
// heading's last element is kCardTableRule, which opens the table under the column titles. The
// trailing spaces on the classification line are part of that string.
constexpr const char* kCardHeading[] = {
    "",
    "",
    "  ___________________                                               ______________",
    " |                   |                    SCHEDA                   |              |",
    " |   TRENO n.1536    |                   da: FIRENZE S.M.N.        |   V 200 C    |",
    " |___________________|                    a: BOLOGNA C.LE          |     135%     |",
    "                                                                   |______________|",
    "  ___________________                ___________________",
    " |  CLASSIFICAZIONE  |              |  MASSA BLOCCATA   |       ",
    " |        IC         |              |      700T         |",
    " |___________________|              |___________________|",
    "",
    "  ________________________________________________________________________________",
    " | Vel.| Vel.| Progr Km |  No |   Localita' di  Servizio   |     Orario     | Rec |",
    " | Lim.|Marc.|          |  Rs |                            |                |     |",
    kCardTableRule,
};

// One row per point of the route; the times sit where the printed card has them.
constexpr const char* kTimetable[] = {
    " |  30 |     |    0     |  30 |FIRENZE S.M.N.              |           19.10|     |",
    " | 120 |  90 |    1.000 | 120 |deviatoio uscita            |                |     |",
    " |     |     |    2.750 |     |FIRENZE RIFREDI             |      19.14     |     |",
    " | 160 | 160 |    3.300 | 150 |deviatoio uscita            |                |     |",
    " |     |     |    5.200 |     |FIRENZE CASTELLO            |      19.17     |     |",
    " | 170 |     |    6.650 |     |deviatoio Uscita            |                |     |",
    " |     |     |    8.000 |     |SESTO FIORENTINO            |      19.20     |     |",
    " |     |     |   10.250 |     |P 142                       |                |     |",
    " |     |     |   11.500 |     |P 140                       |                |     |",
    " |     |     |   12.850 |     |P 138                       |                |     |",
    " | 120 | 120 |   16.350 |     |PRATO                       |      19.24     |     |",
    " |     |     |   21.350 |     |P 134                       |                |     |",
    " |     |     |   26.200 |     |VAIANO                      |      19.29     |     |",
    " |     |     |   31.400 |     |P 130                       |                |     |",
    " |     |     |   36.800 |     |VERNIO-MONTEPIANO CANTAGALLO|      19.35     |     |",
    " | 175 | 170 |   37.200 | 150 |imbocco galleria Appennino  |                |     |",
    " |     |     |   46.200 |     |p.c. precedenze             |      19.40     |     |",
    " | 125 | 125 |   55.550 | 125 |sbocco galleria Appennino   |                |     |",
    " |     |     |   56.300 |     |S. BENEDETTO SAMBRO         |                |     |",
    " |     |     |          |     |CASTIGLIONE PEPOLI          |      19.44     |     |",
    " | 180 | 175 |   56.850 | 150 |deviatoio uscita            |                |     |",
    " | 140 | 140 |   61.400 | 140 |GRIZZANA                    |      19.46     |     |",
    " |     |     |   66.550 |     |p 116                       |                |     |",
    " |     |     |   70.300 |     |imbocco viadotto Setta      |                |     |",
    " |     |     |   71.300 |     |MONZUNO-VADO                |      19.51     |     |",
    " | 180 | 160 |   72.550 | 150 |imbocco galleria M.Adone    |                |     |",
    " |     |     |   76.000 |     |P 112                       |                |     |",
    " | 140 | 140 |   78.700 | 140 |sbocco galleria M.Adone     |                |     |",
    " |     |     |   80.500 |     |PIANORO                     |      19.55     |     |",
    " |     |     |   85.000 |     |P 108                       |                |     |",
    " | 145 | 145 |   90.600 | 145 |BO. S.RUFFILLO              |      20.01     |     |",
    " |     |     |   93.450 |     |bivio crociali              |                |     |",
    " |  70 |  70 |   95.500 |  70 |protezione Bologna C.le     |                |     |",
    " |  30 |  30 |   96.000 |  30 |deviatoio ingresso          |                |     |",
    " |     |     |   96.600 |     |BOLOGNA C.LE                |20.07           |     |",
};

}  // namespace

TextLines train_card_content() {
  // The heading comes first, and its final rule already separates the column titles from the rows.
  TextLines lines(std::begin(kCardHeading), std::end(kCardHeading));
  // The rows follow in route order without change. One row leaves the kilometre column blank. The
  // first row's time is right-aligned, the last row's is left-aligned, and the times between are
  // centred, so column widths, not values, must be kept when editing.
  lines.insert(lines.end(), std::begin(kTimetable), std::end(kTimetable));
  // The same rule that sits under the heading closes the table after the last row.
  lines.emplace_back(kCardTableRule);
  // An empty line sits between the table and the end marker.
  lines.emplace_back("");
  // kEndMarker is the final line.
  lines.emplace_back(kEndMarker);
  return lines;
}

void dati_scheda(Folder& folder, const ScenarioIdentity& identity) {
  // The content is rebuilt on each call. Only the file name depends on `identity`.
  write_fixed_text(folder, identity.train_card_file(), train_card_content());
}

}  // namespace sb
