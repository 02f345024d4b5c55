// The placements the line half calls: the ordering of the kilometric
// progressives, mountain spans, maximum-speed boards, and the rounding and
// cell rules they rest on.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "compiler/field_reader.h"
#include "compiler/placements.h"
#include "model/error_catalogue.h"
#include "model/model.h"
#include "model/rounding.h"

namespace sb {
namespace {

// A model with a track of cells 0 to `upper` and nothing else.
ScenarioModel with_track(std::int32_t upper) {
  ScenarioModel m;
  m.track_upper = upper;
  // The vector is sized upper + 1 so that cell `upper` itself exists, e.g. 41 cells for upper 40;
  // the cast comes before the addition, so the sum is done in std::size_t.
  m.track.assign(static_cast<std::size_t>(upper) + 1, TrackCell{});
  return m;
}

// ---- r() and the cell rules --------------------------------------------------------

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  // Each row pairs an input with the value r() must give: exact halves go to the even neighbour
  // (2.5 to 2, 3.5 to 4, -2.5 to -2, 20140.5 to 20140), while values just off a half, such as
  // 2.4999 and 2.5001, go to the nearer integer.
  const struct {
    double x;
    std::int64_t r;
  } cases[] = {{2.5, 2},   {3.5, 4},    {-2.5, -2},  {-3.5, -4}, {0.5, 0}, {1.5, 2}, {-0.5, 0},
               {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}, {7.0, 7}, {0.0, 0}, {20140.5, 20140}};
  // All rows share one test, so the input is streamed into the failure message to name the row
  // that failed.
  for (const auto& c : cases) EXPECT_EQ(r(c.x), c.r) << "r(" << c.x << ")";
}

TEST(Rounding, CellRules) {
  // Boards and signals: r(p / 50 + 1).
  EXPECT_EQ(cell_after(1000), 21);
  // 16900 / 50 = 338, plus 1 gives 339. The negative cases show the + 1 is added before rounding:
  // -75 gives -1.5 + 1 = -0.5, which rounds to 0, while -76 gives -0.52, which rounds to -1.
  EXPECT_EQ(cell_after(16900), 339);
  EXPECT_EQ(cell_after(25), 2);   // r(1.5)
  EXPECT_EQ(cell_after(75), 2);   // r(2.5)
  EXPECT_EQ(cell_after(-75), 0);  // r(-0.5)
  EXPECT_EQ(cell_after(-76), -1);
  // Gradient fill end and span start: r(p / 50).
  EXPECT_EQ(cell_at(3500), 70);
  // cell_at has no + 1. So 125 / 50 = 2.5 and 175 / 50 = 3.5 land on the even cells 2 and 4. Also
  // -25 / 50 = -0.5 rounds to 0, while -26 gives -0.52 and so cell -1.
  EXPECT_EQ(cell_at(125), 2);  // r(2.5)
  EXPECT_EQ(cell_at(175), 4);  // r(3.5)
  EXPECT_EQ(cell_at(-25), 0);
  EXPECT_EQ(cell_at(-26), -1);
}

// ---- progressive_ordina ------------------------------------------------------------

using Triple = std::array<std::int32_t, 3>;

// Each case fills the three progressive header entries and states what they must hold once
// progressive_ordina has run; the label names the generated test.
struct OrderCase {
  const char* label;
  Triple tre, due, uno;    // entries 81, 82, 83 before
  Triple three, two, one;  // and after
};

// gtest calls this to print a parameter, so failures show the case label and not the raw bytes of
// the struct.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.label; }

// The all-zero triple, expected for an entry wherever a case clears it.
const Triple k0{0, 0, 0};

// The cases show these rules. Differing first values are sorted largest first into three, two and
// one, negatives included. A largest first value shared by two entries, three equal first values,
// or first and second values all zero clear every entry. An entry whose third value is 1 gains 100
// on its second value wherever it lands, so {300, 2000, 1} becomes {300, 2100, 1} in three. With
// first values all zero, larger second values move forward.
const OrderCase kOrderCases[] = {
    {"AllZero", k0, k0, k0, k0, k0, k0},
    {"FirstAndSecondValuesZero", {0, 0, 7}, {0, 0, 8}, {0, 0, 9}, k0, k0, k0},
    {"SecondOfTre", {0, 10, 0}, k0, {0, 0, 3}, {0, 10, 0}, k0, {0, 0, 3}},
    {"SecondOfDueWinsOverTre", {0, 10, 1}, {0, 20, 2}, {0, 0, 3}, {0, 20, 2}, {0, 110, 1}, {0, 0, 3}},
    {"SecondOfUnoWinsLast", {0, 10, 0}, {0, 20, 0}, {0, 30, 0}, {0, 30, 0}, {0, 20, 0}, {0, 10, 0}},
    {"FirstValuesSummingToZero", {-50, 5, 0}, {50, 0, 0}, k0, {-50, 5, 0}, {50, 0, 0}, k0},
    {"TreLargestDueNext", {300, 1, 0}, {200, 2, 0}, {100, 3, 0}, {300, 1, 0}, {200, 2, 0}, {100, 3, 0}},
    {"TreLargestUnoNext", {300, 1, 0}, {100, 2, 0}, {200, 3, 0}, {300, 1, 0}, {200, 3, 0}, {100, 2, 0}},
    {"TreLargestDueAndUnoEqual", {300, 1, 0}, {100, 2, 0}, {100, 3, 0}, {300, 1, 0}, {100, 3, 0}, {100, 2, 0}},
    {"DueLargestTreNext", {200, 1, 0}, {300, 2, 0}, {100, 3, 0}, {300, 2, 0}, {200, 1, 0}, {100, 3, 0}},
    {"DueLargestUnoNext", {100, 1, 0}, {300, 2, 0}, {200, 3, 0}, {300, 2, 0}, {200, 3, 0}, {100, 1, 0}},
    {"UnoLargestTreNext", {200, 1, 0}, {100, 2, 0}, {300, 3, 0}, {300, 3, 0}, {200, 1, 0}, {100, 2, 0}},
    {"UnoLargestDueNext", {100, 1, 0}, {200, 2, 0}, {300, 3, 0}, {300, 3, 0}, {200, 2, 0}, {100, 1, 0}},
    {"SharedLargestFirstValue", {5000, 1, 0}, {5000, 2, 0}, {0, 3, 1}, k0, k0, k0},
    {"AllFirstValuesEqual", {700, 1, 1}, {700, 2, 1}, {700, 3, 1}, k0, k0, k0},
    {"NegativeFirstValues", {-100, 1, 0}, {-300, 2, 0}, {-200, 3, 0}, {-100, 1, 0}, {-200, 3, 0}, {-300, 2, 0}},
    {"ThirdValueOneAddsHundred",
     {300, 1000, 1},
     {200, 2000, 0},
     {100, 3000, 1},
     {300, 1100, 1},
     {200, 2000, 0},
     {100, 3100, 1}},
    {"ThirdValueOneAfterReordering",
     {100, 1000, 0},
     {300, 2000, 1},
     {200, 3000, 2},
     {300, 2100, 1},
     {200, 3000, 2},
     {100, 1000, 0}},
};

// put and get move a triple in and out of number1 to number3, so a whole entry is compared in one
// EXPECT_EQ.
void put(HeaderEntry& e, const Triple& t) {
  e.number1 = t[0];
  e.number2 = t[1];
  e.number3 = t[2];
}
Triple get(const HeaderEntry& e) { return {e.number1, e.number2, e.number3}; }

class ProgressiveOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ProgressiveOrder, Reorders) {
  const OrderCase& c = GetParam();
  ScenarioModel m;
  // Only the three progressive entries are set on an otherwise default model, and only they are
  // read back.
  put(m.header[kProgressiveThree], c.tre);
  put(m.header[kProgressiveTwo], c.due);
  put(m.header[kProgressiveOne], c.uno);
  progressive_ordina(m);
  EXPECT_EQ(get(m.header[kProgressiveThree]), c.three);
  EXPECT_EQ(get(m.header[kProgressiveTwo]), c.two);
  EXPECT_EQ(get(m.header[kProgressiveOne]), c.one);
}

// The generator names each instance after its label, which gtest requires to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(LinePlacements, ProgressiveOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The sum of the first values is exact, and a second value that the + 100
// would carry out of 32 bits does not fit its field.
TEST(LinePlacements, ProgressiveArithmeticIsExact) {
  ScenarioModel m;
  // The first values sum to 2147483647 + 2147483647 + 2 = 2^32, which is 0 in 32 bits. The
  // expected all-zero result is the shared-largest rule, not the zero-sum case, so the sum must be
  // taken in a wider type.
  put(m.header[kProgressiveThree], {2147483647, 1, 0});
  put(m.header[kProgressiveTwo], {2147483647, 2, 0});
  put(m.header[kProgressiveOne], {2, 3, 0});  // the sum wraps to 0 in 32 bits
  progressive_ordina(m);
  EXPECT_EQ(get(m.header[kProgressiveThree]), k0);  // shared largest: no rule

  ScenarioModel over;
  // With the third value 1, the second value 2147483647 plus 100 exceeds the int32 maximum, and
  // the call must throw ReadFailure rather than wrap.
  put(over.header[kProgressiveThree], {100, 2147483647, 1});
  EXPECT_THROW(progressive_ordina(over), ReadFailure);
}

// ---- memo_montagna -----------------------------------------------------------------

TEST(LinePlacements, MountainKind12LaysMarkersOnFreeFourthCells) {
  // Cells 0 to 40 start empty; cells 9 and 6 are filled beforehand to see which cells a new marker
  // may take.
  ScenarioModel m = with_track(40);
  m.cell(9).type = kIndicationBoard;  // a fourth cell that holds something
  m.cell(6).type = kMountainMarker;   // an earlier marker off the rhythm
  // The three values are passed as lvalues because memo_montagna rewrites them: kind 12 comes back
  // as 2, its tens digit having asked for markers.
  std::int32_t inizio = 100, fine = 1100, tipo = 12;
  memo_montagna(m, inizio, fine, tipo);
  EXPECT_EQ(tipo, 2);
  EXPECT_EQ(m.mountain_count, 1);
  // Span arrays are indexed from 1, so the first span stored lands at index 1.
  EXPECT_EQ(m.mountain_starts[1], 100);
  EXPECT_EQ(m.mountain_ends[1], 1100);
  // Cells r(100 / 50) = 2 to r(1100 / 50 - 1) = 21; markers on the 4th, 8th, ... of them.
  for (std::int64_t c = 0; c <= 40; ++c) {
    SCOPED_TRACE("cell " + std::to_string(c));
    const bool inside = c >= 2 && c <= 21;
    EXPECT_EQ(m.cell(c).mountain_kind, inside ? 2 : 0);
    std::uint8_t type = kEmptyCell;
    // The span covers cells 2 to 21, whose fourth cells are 5, 9, 13, 17 and 21. Cell 9 keeps its
    // board and gets no marker, and the earlier marker on cell 6 stays although it is off the
    // rhythm.
    if (c == 9)
      type = kIndicationBoard;
    else if (c == 6 || c == 5 || c == 13 || c == 17 || c == 21)
      type = kMountainMarker;
    EXPECT_EQ(m.cell(c).type, type);
  }
}

TEST(LinePlacements, MountainKindsWithoutMarkers) {
  // Each kind spans 0 to 1000, cells r(0) = 0 to r(1000 / 50 - 1) = 19. Kind 11 puts markers on
  // cells 3, 7, 11, 15 and 19, five in all; kinds 1 and 2 put none, and cell 20 stays outside.
  for (std::int32_t kind : {1, 2, 11}) {
    ScenarioModel m = with_track(40);
    std::int32_t inizio = 0, fine = 1000, tipo = kind;
    memo_montagna(m, inizio, fine, tipo);
    EXPECT_EQ(tipo, kind % 10);
    int markers = 0;
    for (const TrackCell& cell : m.track) markers += cell.type == kMountainMarker;
    EXPECT_EQ(markers, kind > 10 ? 5 : 0) << "kind " << kind;
    EXPECT_EQ(m.cell(19).mountain_kind, kind % 10);
    EXPECT_EQ(m.cell(20).mountain_kind, 0);
  }
}

// A span that begins at most 150 m after the previous one ends is of kind 3,
// markers or not.
TEST(LinePlacements, MountainGapRule) {
  // The first span always runs 0 to 1000 with kind 1, so the gap is the second start minus 1000. A
  // gap of 150 gives kind 3, while 151 keeps kind 2. Starts of 1000 and 900, at or before the
  // first end, also give 3. Kind 12 at 1100 becomes 3 but keeps its markers, and kind 11 at 1400
  // becomes 1 with markers.
  const struct {
    std::int32_t second_start;
    std::int32_t second_kind;
    std::int32_t stored_kind;
    bool markers;
  } cases[] = {
      {1150, 2, 3, false}, {1151, 2, 2, false}, {1000, 1, 3, false},
      {900, 1, 3, false},  {1100, 12, 3, true}, {1400, 11, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("second span at " + std::to_string(c.second_start) + " kind " + std::to_string(c.second_kind));
    ScenarioModel m = with_track(100);
    std::int32_t s1 = 0, e1 = 1000, t1 = 1;
    memo_montagna(m, s1, e1, t1);
    std::int32_t s2 = c.second_start, e2 = c.second_start + 1000, t2 = c.second_kind;
    memo_montagna(m, s2, e2, t2);
    EXPECT_EQ(t2, c.stored_kind);
    EXPECT_EQ(m.mountain_count, 2);
    const std::int64_t first = cell_at(c.second_start);
    EXPECT_EQ(m.cell(first).mountain_kind, c.stored_kind);
    // first + 3 is the fourth cell of the second span, where a marker lands when the kind asks for
    // one.
    EXPECT_EQ(m.cell(first + 3).type, c.markers ? kMountainMarker : kEmptyCell);
  }
}

TEST(LinePlacements, MountainGapIsToThePreviousSpanInFileOrder) {
  ScenarioModel m = with_track(100);
  // The gap is taken to the span stored just before in call order, not to the nearest span. So 0 -
  // 3500 is negative and within 150, and the third span is measured from 500, the second span's
  // end.
  std::int32_t s = 3000, e = 3500, t = 1;
  memo_montagna(m, s, e, t);
  s = 0, e = 500, t = 1;
  memo_montagna(m, s, e, t);  // 0 - 3500 <= 150: kind 3
  EXPECT_EQ(t, 3);
  s = 700, e = 800, t = 2;
  memo_montagna(m, s, e, t);  // 700 - 500 = 200
  EXPECT_EQ(t, 2);
}

TEST(LinePlacements, MountainEndingBeforeItsFirstCellWritesNoCell) {
  ScenarioModel m = with_track(40);
  std::int32_t s = 500, e = 500, t = 12;  // cells 10 to 9
  memo_montagna(m, s, e, t);
  // The span is still counted and its start stored though no cell lies in it; with kind 12 no
  // marker is laid either.
  EXPECT_EQ(m.mountain_count, 1);
  EXPECT_EQ(m.mountain_starts[1], 500);
  for (const TrackCell& cell : m.track) EXPECT_EQ(cell, TrackCell{});
}

TEST(LinePlacements, MountainCellsRoundHalvesToEven) {
  ScenarioModel m = with_track(40);
  std::int32_t s = 125, e = 175, t = 2;  // r(2.5) = 2 to r(2.5) = 2
  memo_montagna(m, s, e, t);
  // Only cell 2 takes the kind: the end cell r(175 / 50 - 1) = r(2.5) also rounds down to 2, so
  // the span is one cell wide.
  EXPECT_EQ(m.cell(1).mountain_kind, 0);
  EXPECT_EQ(m.cell(2).mountain_kind, 2);
  EXPECT_EQ(m.cell(3).mountain_kind, 0);
}

// ---- memo_indicatori_v_max ---------------------------------------------------------

struct BoardCase {
  // The inputs, in the order memo_indicatori_v_max takes them after the position.
  std::int32_t vas, vbs, vcs, strisces, vad, vbd, vcd, strisced;
  // The four words expected on the board's cell, as signed 16-bit values.
  std::int16_t w1, w2, w3, w4;
};

TEST(LinePlacements, SpeedBoardWords) {
  // Each speed is divided by 5 and rounded, the s-side value in the hundreds and the d-side value
  // in the units: 110 and 110 give 22 * 100 + 22 = 2222, and 7, 12, 13 give r(1.4), r(2.4),
  // r(2.6). The fourth word is 10 * strisces + strisced, so 2 and 0 give 20, and 6554 gives 65540,
  // which wraps to 4 in 16 bits without failing.
  const BoardCase cases[] = {
      {110, 115, 120, 0, 110, 115, 120, 0, 2222, 2323, 2424, 0},
      {110, 115, 120, 2, 0, 0, 0, 0, 2200, 2300, 2400, 20},
      {0, 0, 0, 0, 110, 60, 5, 3, 22, 12, 1, 3},
      {495, 0, 5, 1, 495, 0, 5, 2, 9999, 0, 101, 12},
      {0, 0, 0, 0, 7, 12, 13, 0, 1, 2, 3, 0},  // r(1.4), r(2.4), r(2.6)
      {-5, 0, 0, -1, 0, 0, 0, 0, -100, 0, 0, -10},
      {0, 0, 0, 6554, 0, 0, 0, 0, 0, 0, 0, 4},  // 65540 kept to 16 bits
  };
  for (const BoardCase& c : cases) {
    SCOPED_TRACE("vas " + std::to_string(c.vas) + " vad " + std::to_string(c.vad));
    ScenarioModel m = with_track(40);
    std::int32_t vas = c.vas, vbs = c.vbs, vcs = c.vcs, ss = c.strisces;
    std::int32_t vad = c.vad, vbd = c.vbd, vcd = c.vcd, sd = c.strisced;
    // Position 1000 puts the board on cell r(1000 / 50 + 1) = 21.
    memo_indicatori_v_max(m, {1000, vas, vbs, vcs, ss, vad, vbd, vcd, sd});
    EXPECT_EQ(m.error_code, 0);
    const TrackCell& cell = m.cell(21);
    EXPECT_EQ(cell.type, kSpeedBoard);
    EXPECT_EQ(cell.word1, c.w1);
    EXPECT_EQ(cell.word2, c.w2);
    EXPECT_EQ(cell.word3, c.w3);
    EXPECT_EQ(cell.word4, c.w4);
  }
}

// Only a cell holding nothing or a mountain marker takes the board; the
// marker's cell keeps its mountain kind.
TEST(LinePlacements, SpeedBoardTargetCell) {
  // Every cell type the test tries; only the first two may take a board.
  const std::uint8_t types[] = {kEmptyCell,  kMountainMarker, kSignal,       kSlowdownEnd,
                                kSpeedBoard, kStationCell,    kAbbattimento, kIndicationBoard};
  for (std::uint8_t type : types) {
    SCOPED_TRACE("cell type " + std::to_string(type));
    ScenarioModel m = with_track(40);
    // error_position is preset to show that neither an accepted nor a refused board writes it.
    m.error_position = 777;
    TrackCell before;
    before.type = type;
    // The cell's own values are set so the test can tell which fields the board overwrites and
    // which it keeps.
    before.word1 = 80;
    before.mountain_kind = 2;
    before.gradient = 105;
    m.cell(21) = before;
    std::int32_t vas = 110, vbs = 0, vcs = 0, ss = 0, vad = 0, vbd = 0, vcd = 0, sd = 0;
    memo_indicatori_v_max(m, {1000, vas, vbs, vcs, ss, vad, vbd, vcd, sd});
    EXPECT_EQ(m.error_position, 777);
    if (type == kEmptyCell || type == kMountainMarker) {
      EXPECT_EQ(m.error_code, 0);
      EXPECT_EQ(m.cell(21).type, kSpeedBoard);
      EXPECT_EQ(m.cell(21).word1, 2200);
      EXPECT_EQ(m.cell(21).mountain_kind, 2);
      EXPECT_EQ(m.cell(21).gradient, 105);
    } else {
      // A taken cell sets error_code to kSpeedBoardOccupied and returns without throwing, leaving
      // the cell as it was.
      EXPECT_EQ(m.error_code, kSpeedBoardOccupied);
      EXPECT_EQ(m.cell(21), before);
    }
  }
}

// A word outside 16 bits does not fit: a run-time failure when it is stored.
TEST(LinePlacements, SpeedBoardWordOutside16Bits) {
  ScenarioModel m = with_track(40);
  // vbs 2000 / 5 = 400 puts 40000 in the second word, above the int16 maximum of 32767.
  std::int32_t vas = 100, vbs = 2000, vcs = 0, ss = 0, vad = 0, vbd = 0, vcd = 0, sd = 0;
  EXPECT_THROW(memo_indicatori_v_max(m, {1000, vas, vbs, vcs, ss, vad, vbd, vcd, sd}), ReadFailure);
  std::int32_t small = -1639;  // -32780
  ScenarioModel n = with_track(40);
  // The small speed goes in as vas, with zeros in the other slots.
  EXPECT_THROW(memo_indicatori_v_max(n, {1000, small, vcs, vcs, ss, vad, vbd, vcd, sd}), ReadFailure);
}

}  // namespace
}  // namespace sb
