/*
 * Builds the line description from fixed tables: a verbatim general block, then headed sections
 * for curves, gradients, mountain spans, speed boards and indications, closed by "[fine]" and the
 * end marker. Each table row becomes one text line through its own formatter, which joins a
 * keyword to comma-led fields with a fixed run of blanks before each value. add_section appends a
 * heading and then the rows in table order, so the file keeps the tables' order exactly.
 * dati_linea hands the finished list to write_fixed_text, which leaves out the end marker and
 * writes the rest with CR LF endings.
 */
#include "source/line_content.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>

namespace sb {
namespace {

// One [curve] row, given as a start and a length; both are written exactly as stored.
struct Curve {
  const char* keyword;  // side letter and class digit are part of the keyword
  int start;
  int length;
};

// One [pendenze] row; a negative gradient is written with its minus sign.
struct GradientPoint {
  int position;
  int gradient;
};

// One [montagne] row, given as start and end positions rather than start and length; kind is
// written as stored.
struct MountainSpan {
  int start;
  int end;
  int kind;
};

// Speeds of one side of a board; a side without speeds leaves them empty.
struct BoardSide {
  // An empty value leaves its field blank but keeps its comma, so every side always takes four
  // fields.
  std::optional<int> va, vb, vc;
  // Written as a plain integer after the three speeds; the tables use 0, 1 and 2.
  int strisce;
};

// Rendered as the position, then four left fields, then four right fields: nine fields on every
// row.
struct SpeedBoard {
  int position;
  BoardSide left;
  BoardSide right;
};

// Copied verbatim as the file's first lines, heading included; these lines keep their own spacing
// and never pass through spaced_field.
constexpr const char* kLineGeneral[] = {
    "[generale]",
    "lunghezza percorso,    97000",
    "progressiva chilometrica uno,    0,    0,    0",
    "progressiva chilometrica due,    0,    0,    0",
    "progressiva chilometrica tre,    0,    0,    0",
    "sfondo uno,    0",
    "sfondo due,    1",
    "sfondo tre,    0",
    "ripetizione segnali 4 codici,    1050,    95500",
};

// Written in table order, which here runs by increasing start; nothing sorts the rows.
constexpr Curve kCurves[] = {
    {"curvas2", 1000, 400},   {"curvad1", 1700, 1300}, {"curvas2", 3550, 400},   {"curvas2", 4600, 1400},
    {"curvad1", 6500, 2000},  {"curvas3", 8500, 300},  {"curvad1", 12000, 1000}, {"curvas1", 13000, 1000},
    {"curvad1", 14500, 800},  {"curvad5", 16850, 550}, {"curvad3", 18500, 200},  {"curvas4", 18900, 900},
    {"curvad4", 21600, 300},  {"curvas2", 21900, 300}, {"curvas3", 22200, 1000}, {"curvas3", 23200, 300},
    {"curvad4", 23500, 600},  {"curvas5", 24400, 500}, {"curvas4", 27200, 400},  {"curvad4", 27600, 500},
    {"curvad5", 28500, 300},  {"curvad3", 28900, 300}, {"curvas3", 29500, 600},  {"curvas2", 30100, 400},
    {"curvad4", 31200, 500},  {"curvas4", 32200, 600}, {"curvad5", 33200, 700},  {"curvas5", 35100, 750},
    {"curvad5", 36450, 300},  {"curvad4", 36750, 350}, {"curvas4", 55750, 1000}, {"curvad3", 57200, 1600},
    {"curvad2", 59800, 500},  {"curvad3", 61600, 400}, {"curvad4", 62600, 400},  {"curvas4", 63400, 450},
    {"curvad4", 63850, 550},  {"curvad3", 65400, 400}, {"curvas4", 67800, 600},  {"curvad4", 69700, 300},
    {"curvas4", 70000, 600},  {"curvad5", 71850, 400}, {"curvas4", 79950, 1000}, {"curvad4", 82250, 950},
    {"curvas3", 84500, 1000}, {"curvad4", 85500, 300}, {"curvad4", 87500, 300},  {"curvas4", 89500, 500},
    {"curvas3", 91000, 600},  {"curvas4", 93500, 800}, {"curvas4", 95500, 300},
};

// Positions rise from 0 and the rows are written in table order.
constexpr GradientPoint kGradients[] = {
    {0, 2},       {2000, 0},    {3500, 5},   {3800, 3},   {7550, 2},   {7600, 0},   {10700, 1},   {12000, 2},
    {14650, 0},   {17000, 2},   {17200, 4},  {17400, 6},  {17600, 8},  {17800, 10}, {18000, 12},  {25000, 10},
    {25200, 8},   {25400, 6},   {25600, 4},  {25800, 2},  {26750, 4},  {26950, 6},  {27150, 8},   {27350, 10},
    {27550, 12},  {36000, 10},  {36200, 8},  {36400, 6},  {46850, 3},  {51400, -1}, {55750, -3},  {57000, -5},
    {57200, -8},  {60300, -6},  {60500, -4}, {60700, -2}, {61700, -4}, {61900, -6}, {62100, -8},  {62300, -10},
    {62500, -12}, {70400, -10}, {70500, -8}, {70600, -6}, {70700, -4}, {70800, -2}, {72450, 0},   {72650, 2},
    {76100, 1},   {76200, -1},  {76300, -2}, {81400, -4}, {81500, -6}, {81600, -8}, {81750, -11}, {90000, -8},
    {90150, -6},  {90250, -4},  {90350, -2}, {90900, -4}, {91000, -6}, {91100, -8}, {91250, -10}, {95000, -8},
    {95100, -6},  {95200, -4},  {95300, -2}, {96600, 0},
};

// Unlike kCurves, each span's second number is an end position, not a length.
constexpr MountainSpan kMountains[] = {
    {18800, 18850, 2},  {18900, 19100, 2},  {21250, 22250, 12}, {23100, 24000, 12}, {27900, 28900, 12},
    {29800, 29900, 12}, {30150, 30550, 12}, {31300, 31450, 12}, {31550, 31650, 12}, {31850, 32050, 12},
    {33450, 33900, 12}, {34650, 34800, 12}, {35100, 35400, 12}, {35500, 35800, 12}, {37250, 55750, 11},
    {56900, 57300, 11}, {57450, 60250, 11}, {64600, 64750, 12}, {65200, 65500, 12}, {66050, 66200, 12},
    {67600, 67850, 12}, {69300, 69800, 12}, {70450, 70750, 12}, {72400, 72500, 12}, {72600, 79700, 12},
    {81300, 81400, 12}, {81550, 81850, 12}, {86500, 86650, 12},
};

// The right side of boards that carry speeds only on the left; it renders as ",  ,  ,  ,  0".
constexpr BoardSide kNoSpeeds{std::nullopt, std::nullopt, std::nullopt, 0};

// Some boards come in close groups of three whose strisce count down 2, 1, 0, for example at
// 14700, 14900 and 15100.
constexpr SpeedBoard kSpeedBoards[] = {
    {1000, {105, 115, 120, 0}, kNoSpeeds},
    {3300, {140, 150, 160, 0}, kNoSpeeds},
    {6650, {140, 160, 170, 0}, kNoSpeeds},
    {14700, {110, 115, 120, 2}, kNoSpeeds},
    {14900, {110, 115, 120, 1}, kNoSpeeds},
    {15100, {110, 115, 120, 0}, kNoSpeeds},
    {16800, {110, 115, 120, 0}, {110, 115, 120, 0}},
    {37150, {140, 160, 175, 0}, {140, 160, 175, 0}},
    {54150, {110, 120, 125, 2}, {110, 120, 125, 2}},
    {54350, {110, 120, 125, 1}, {110, 120, 125, 1}},
    {54500, {110, 120, 125, 0}, {110, 120, 125, 0}},
    {56850, {140, 160, 180, 0}, {140, 160, 180, 0}},
    {59700, {125, 135, 140, 2}, {125, 135, 140, 2}},
    {59900, {125, 135, 140, 1}, {125, 135, 140, 1}},
    {60100, {125, 135, 140, 0}, {125, 130, 140, 0}},  // right side 130, not 135
    {72500, {140, 160, 180, 0}, {140, 160, 180, 0}},
    {78600, {125, 135, 140, 2}, {125, 135, 140, 2}},
    {78800, {125, 135, 140, 1}, {125, 135, 140, 1}},
    {79000, {125, 135, 140, 0}, {125, 135, 140, 0}},
    {91000, {125, 135, 145, 0}, kNoSpeeds},
    {93900, {60, 65, 70, 2}, kNoSpeeds},
    {94100, {60, 65, 70, 1}, kNoSpeeds},
    {94300, {60, 65, 70, 0}, kNoSpeeds},
};

// Complete lines, copied unchanged by the lambda in line_content.
constexpr const char* kIndications[] = {
    "cartello_indicatore,  37200,   (GALLERIA )(APPENNINO)(Km 18+510)",
    "cartello_indicatore,  70250,   (VIADOTTO)(SETTA   )",
    "cartello_indicatore,  72550,   (GALLERIA   )(MONTE ADONE)(Km 7+135   )",
};

// A comma, a fixed run of blanks, then the value: fields are not aligned.
std::string spaced_field(int blanks, const std::string& value) {
  // The run of blanks does not depend on the value's length, so columns do not line up:
  // spaced_field(2, "1000") gives ",  1000".
  return "," + std::string(static_cast<std::size_t>(blanks), ' ') + value;
}

std::string spaced_field(int blanks, int value) { return spaced_field(blanks, std::to_string(value)); }

std::string spaced_field(int blanks, std::optional<int> value) {
  // An empty optional still yields the comma and blanks, so the field count stays the same.
  return spaced_field(blanks, value ? std::to_string(*value) : std::string());
}

// For example {"curvas2", 1000, 400} becomes "curvas2,  1000,  400".
std::string curve_line(const Curve& c) { return c.keyword + spaced_field(2, c.start) + spaced_field(2, c.length); }

// Three blanks go before the gradient and two before the position: {51400, -1} becomes "pendenza,
// 51400,   -1".
std::string gradient_line(const GradientPoint& g) { return "pendenza" + spaced_field(2, g.position) + spaced_field(3, g.gradient); }

std::string mountain_line(const MountainSpan& m) {
  // {18800, 18850, 2} becomes "montagna,   18800,  18850,  2".
  return "montagna" + spaced_field(3, m.start) + spaced_field(2, m.end) + spaced_field(2, m.kind);
}

std::string board_side(const BoardSide& s) {
  return spaced_field(2, s.va) + spaced_field(2, s.vb) + spaced_field(2, s.vc) + spaced_field(2, s.strisce);
}

// {1000, {105, 115, 120, 0}, kNoSpeeds} becomes "indicatori_vmax,  1000,  105,  115,  120,  0,  ,
// ,  ,  0".
std::string speed_board_line(const SpeedBoard& b) {
  return "indicatori_vmax" + spaced_field(2, b.position) + board_side(b.left) + board_side(b.right);
}

// Appends a section heading and one formatted line per table row.
template <typename Row, std::size_t N, typename Format>
void add_section(TextLines& lines, const char* heading, const Row (&rows)[N], Format format) {
  lines.emplace_back(heading);
  // N is deduced from the array, so every row is written; Format may be a plain function or a
  // lambda returning a string.
  for (const Row& row : rows) lines.push_back(format(row));
}

}  // namespace

// Section order here is the order in the file; each heading directly precedes its rows.
TextLines line_content() {
  TextLines lines(std::begin(kLineGeneral), std::end(kLineGeneral));
  add_section(lines, "[curve]", kCurves, curve_line);
  add_section(lines, "[pendenze]", kGradients, gradient_line);
  add_section(lines, "[montagne]", kMountains, mountain_line);
  add_section(lines, "[cartelli]", kSpeedBoards, speed_board_line);
  // These rows are already finished lines, so the lambda only turns each one into a string.
  add_section(lines, "[indicazioni]", kIndications, [](const char* l) { return std::string(l); });
  // "[fine]" is written; the end marker that follows is not.
  lines.emplace_back("[fine]");
  // The end marker must come last, because rendering stops at the first marker and anything after
  // it would be dropped.
  lines.emplace_back(kEndMarker);
  return lines;
}

void dati_linea(Folder& folder, const ScenarioIdentity& identity) {
  // The file name comes from the identity; write_fixed_text replaces any older file of that name.
  write_fixed_text(folder, identity.line_description_file(), line_content());
}

}  // namespace sb
