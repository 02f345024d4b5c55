/*
 * Builds the train description from fixed tables: a verbatim general block that ends inside the
 * speed-limit section, then speed-limit points, the [stazioni] section, a verbatim slowdown block,
 * the [segnali] section, an empty [codici] section, "[fine]" and the end marker. Unlike the line
 * description, numeric fields here are right-aligned, each in a field of fixed width that starts
 * straight after its comma; station and signal widths come per column from kStationWidths and
 * kSignalWidths. A station's name and a signal's tempo come last, after ", ", with no alignment.
 * dati_treno passes the list to write_fixed_text.
 */
#include "source/train_content.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <string>

namespace sb {
namespace {

// One [vel_limite] row, written with a position field 8 wide and a speed field 6 wide.
struct SpeedLimitPoint {
  int position;
  int speed;
};

// Every Station row and kStationWidths must hold this many values; a shorter initializer fills the
// rest with zeros, and a zero width adds no blanks.
constexpr std::size_t kStationValues = 16;

// For example, the last three values 19, 10, 0, with widths 4, 2, 2, are written as ",  19,10, 0".
struct Station {
  std::array<int, kStationValues> values;  // position, kind, length, ..., h, min, s
  const char* name;
};

constexpr std::size_t kSignalValues = 10;

// For example, the row at 60150 is written as "segnale,   60150,   2, 4, 1,  0, 0,    2,  2,1,0,
// 215".
struct Signal {
  std::array<int, kSignalValues> values;  // posizione, sx, s1, s2, s3, rapp, dx, d1, d2, d3
  int tempo;
};

// Each value is right-aligned in a field that starts right after its comma.
constexpr std::array<int, kStationValues> kStationWidths = {8, 3, 5, 3, 2, 2, 3, 1, 1, 3, 1, 1, 5, 4, 2, 2};
// One width per value, in the same column order as Signal::values.
constexpr std::array<int, kSignalValues> kSignalWidths = {8, 4, 2, 2, 3, 2, 5, 3, 1, 1};

// Copied verbatim; it ends inside [vel_limite] with the point at 0, so the kSpeedLimits rows
// follow with no heading of their own.
constexpr const char* kTrainGeneral[] = {
    "[generale]",
    "numero vetture,    12",
    "percentuale massa frenata,    135",
    "sabbia,    300",
    "orologio,    19              9             40 ",
    "[aderenze]",
    "aderenza,   0,    100",
    "[vel_limite]",
    "velocita,   0,    30",  // the profile's first point has a narrower position
};

// Appended straight after the verbatim first point at 0, in rising position order.
constexpr SpeedLimitPoint kSpeedLimits[] = {
    {900, 120},   {3300, 160},  {6650, 170},  {16300, 120}, {37200, 175}, {55750, 125}, {56850, 180},
    {61400, 140}, {72550, 180}, {80250, 140}, {91000, 145}, {95500, 70},  {96000, 30},
};

// Fourteen of these sixteen rows hold 0, 0, 0 as h, min, s; only the first and the last carry a
// time.
constexpr Station kStations[] = {
    {{0, 8, 600, 0, 0, 0, 1, 1, 0, 4, 1, 1, 1, 19, 10, 0}, "FIRENZE S.M.N."},
    {{2750, 12, 500, 0, 0, 1, 1, 1, 0, 4, 1, 1, 120, 0, 0, 0}, "FIRENZE RIFREDI"},
    {{5200, 12, 500, 0, 0, 1, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "FIRENZE CASTELLO"},
    {{8000, 12, 500, 0, 0, 1, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "SESTO FIORENTINO"},
    {{12550, 28, 300, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "CALENZANO"},
    {{16250, 4, 600, 0, 0, 1, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "PRATO"},
    {{26200, 12, 500, 0, 0, 1, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "VAIANO"},
    {{36700, 12, 500, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "VERNIO"},
    {{46800, 26, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "PRECEDENZE"},
    {{56300, 12, 500, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "SAN BENEDETTO V.d.S"},
    {{61400, 12, 500, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "GRIZZANA"},
    {{71350, 12, 500, 0, 0, 1, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "MONZUNO-VADO"},
    {{80300, 12, 500, 0, 0, 1, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "PIANORO"},
    {{90600, 12, 500, 0, 0, 1, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0}, "BO.S.RUFFILLO"},
    {{93650, 25, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "BIVIO CROCIALI"},
    {{96600, 2, 800, 1, 0, 0, 1, 1, 0, 2, 1, 1, 0, 20, 7, 0}, "BOLOGNA C.LE"},
};

// Carries its own heading, so train_content inserts it whole and adds no heading for it.
constexpr const char* kSlowdowns[] = {
    "[rallentamenti]",
    "rallentamento,   70850,    30, 1000, 0,  0,  0",
};

// 45 rows, 20 with sx 1 and 25 with sx 2; tempo is nonzero only at 60150, 94250 and 95500.
constexpr Signal kSignals[] = {
    {{1050, 1, 5, 1, 0, 0, 0, 0, 0, 0}, 0},    {{2250, 2, 3, 1, 1, 0, 0, 0, 0, 0}, 0},
    {{4250, 2, 4, 1, 1, 0, 0, 0, 0, 0}, 0},    {{5850, 1, 4, 1, 0, 0, 0, 0, 0, 0}, 0},
    {{7050, 2, 4, 1, 0, 0, 0, 0, 0, 0}, 0},    {{8950, 2, 4, 0, 0, 0, 0, 0, 0, 0}, 0},
    {{10250, 2, 4, 0, 0, 0, 0, 0, 0, 0}, 0},   {{11500, 2, 4, 0, 0, 0, 0, 0, 0, 0}, 0},
    {{12850, 2, 4, 0, 0, 0, 0, 0, 0, 0}, 0},   {{14100, 1, 4, 1, 0, 0, 0, 0, 0, 0}, 0},
    {{15400, 2, 4, 1, 1, 0, 0, 0, 0, 0}, 0},   {{20100, 1, 4, 0, 0, 0, 1, 1, 0, 0}, 0},
    {{21350, 2, 4, 0, 0, 0, 2, 1, 0, 0}, 0},   {{24050, 1, 4, 1, 0, 0, 1, 3, 1, 0}, 0},
    {{25300, 2, 4, 1, 0, 0, 2, 2, 1, 0}, 0},   {{30150, 1, 4, 0, 0, 0, 1, 1, 0, 0}, 0},
    {{31400, 2, 4, 0, 0, 0, 2, 1, 0, 0}, 0},   {{34750, 1, 4, 1, 0, 0, 1, 3, 1, 0}, 0},
    {{36050, 2, 4, 1, 0, 0, 2, 2, 1, 0}, 0},   {{40650, 1, 4, 0, 0, 0, 1, 1, 0, 0}, 0},
    {{41900, 2, 4, 0, 0, 0, 2, 1, 0, 0}, 0},   {{44750, 1, 4, 1, 0, 0, 1, 3, 1, 0}, 0},
    {{46000, 2, 4, 1, 0, 0, 2, 2, 1, 0}, 0},   {{49800, 1, 4, 0, 0, 0, 1, 1, 0, 0}, 0},
    {{51050, 2, 4, 0, 0, 0, 2, 1, 0, 0}, 0},   {{54250, 1, 4, 1, 0, 0, 1, 3, 1, 0}, 0},
    {{55500, 2, 4, 1, 0, 0, 2, 2, 1, 0}, 0},   {{58900, 1, 3, 1, 0, 0, 1, 3, 1, 0}, 0},
    {{60150, 2, 4, 1, 0, 0, 2, 2, 1, 0}, 215}, {{65300, 1, 4, 0, 0, 0, 1, 1, 0, 0}, 0},
    {{66550, 2, 4, 0, 0, 0, 2, 1, 0, 0}, 0},   {{69050, 1, 4, 1, 0, 0, 1, 3, 1, 0}, 0},
    {{70300, 2, 4, 1, 0, 0, 2, 2, 1, 0}, 0},   {{74450, 1, 4, 0, 0, 0, 1, 1, 0, 0}, 0},
    {{76000, 2, 4, 0, 0, 0, 2, 1, 0, 0}, 0},   {{78250, 1, 4, 1, 0, 0, 1, 3, 1, 0}, 0},
    {{79500, 2, 4, 1, 0, 0, 2, 2, 1, 0}, 0},   {{83750, 1, 4, 0, 0, 0, 1, 1, 0, 0}, 0},
    {{85000, 2, 4, 0, 0, 0, 2, 1, 0, 0}, 0},   {{88400, 1, 4, 1, 0, 0, 1, 3, 1, 0}, 0},
    {{89650, 2, 4, 1, 0, 0, 2, 2, 1, 0}, 0},   {{92200, 1, 4, 1, 0, 0, 0, 0, 0, 0}, 0},
    {{93450, 2, 4, 1, 1, 0, 0, 0, 0, 0}, 0},   {{94250, 1, 3, 1, 0, 0, 0, 0, 0, 0}, 215},
    {{95500, 2, 2, 3, 1, 0, 0, 0, 0, 0}, 230},
};

// A comma, then the value right-aligned in `width` characters.
std::string aligned_field(int value, int width) {
  const std::string digits = std::to_string(value);
  const auto w = static_cast<std::size_t>(width);
  // A value with more digits than the width gets no blanks and is written in full, which widens
  // its field: aligned_field(900, 8) gives ",     900" and aligned_field(12550, 3) gives ",12550".
  return "," + std::string(digits.size() < w ? w - digits.size() : 0, ' ') + digits;
}

// The shared N makes the values and widths the same length at compile time.
template <std::size_t N>
std::string fields(const std::array<int, N>& values, const std::array<int, N>& widths) {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) text += aligned_field(values[i], widths[i]);
  return text;
}

// {900, 120} becomes "velocita,     900,   120".
std::string speed_limit_line(const SpeedLimitPoint& p) { return "velocita" + aligned_field(p.position, 8) + aligned_field(p.speed, 6); }

// The name is not padded, so station lines end at different lengths.
std::string station_line(const Station& s) { return "stazione" + fields(s.values, kStationWidths) + ", " + s.name; }

std::string signal_line(const Signal& s) {
  return "segnale" + fields(s.values, kSignalWidths) + ", " + std::to_string(s.tempo);
}

// Unlike add_section it writes no heading; here the caller adds the headings, because two sections
// bring theirs in verbatim blocks.
template <typename Row, std::size_t N, typename Format>
void add_rows(TextLines& lines, const Row (&rows)[N], Format format) {
  for (const Row& row : rows) lines.push_back(format(row));
}

}  // namespace

TextLines train_content() {
  TextLines lines(std::begin(kTrainGeneral), std::end(kTrainGeneral));
  add_rows(lines, kSpeedLimits, speed_limit_line);
  lines.emplace_back("[stazioni]");
  add_rows(lines, kStations, station_line);
  // Inserts the whole block, heading included.
  lines.insert(lines.end(), std::begin(kSlowdowns), std::end(kSlowdowns));
  lines.emplace_back("[segnali]");
  add_rows(lines, kSignals, signal_line);
  lines.emplace_back("[codici]");  // no codes: the section stays empty
  lines.emplace_back("[fine]");
  // The end marker must stay last; rendering stops at the first marker.
  lines.emplace_back(kEndMarker);
  return lines;
}

void dati_treno(Folder& folder, const ScenarioIdentity& identity) {
  // The file name comes from the identity; any older file of that name is replaced.
  write_fixed_text(folder, identity.train_description_file(), train_content());
}

}  // namespace sb
