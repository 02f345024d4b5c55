// Signal and slowdown placement, on a hand-made track: which cells they take,
// what they write there, and what they refuse.

#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/placements.h"
#include "model/error_catalogue.h"
#include "model/model.h"

namespace sb {
namespace {

// Builds empty hundred-cell tracks, places signals and slowdowns on them through memo_segnale and
// memo_rallentamento, and checks the cells each call types, the words and marks it writes, and the
// error code it leaves in the model. A position maps to cell r(posizione / 50 + 1), and the cases
// show 7.5 and 8.5 both rounding to 8. Refusal cases snapshot the whole track and compare it
// afterwards, so a refused call must leave every cell untouched. The one exception is an occupied
// slowdown approach cell, which is refused after warning, start and end are already written.
constexpr std::int32_t kUpper = 100;  // U: cells 0 to 100, positions up to 4900

// Fills the track with default cells, so every cell starts as kEmptyCell with zero words and
// marks; the loops that check untouched cells rely on this.
ScenarioModel empty_track() {
  ScenarioModel m;
  m.track_upper = kUpper;
  m.track.assign(kUpper + 1, TrackCell{});
  return m;
}

/// The eleven values of a signal line; the placement may change its time.
struct Signal {
  // 1050 / 50 + 1 = 22, so the default signal lands on cell 22 and its four marks on 20, 18, 16
  // and 14.
  std::int32_t posizione = 1050;
  // With sx 1 and dx 0 the object code 3 * sx + dx is 3, which gives word4 3 and marks 31 to 34.
  std::int32_t sx = 1, s1 = 5, s2 = 1, s3 = 0, rapp = 0, dx = 0, d1 = 0, d2 = 0, d3 = 0, tempo = 0;

  // Passes the values through a SignalValues that memo_segnale may change, then copies tempo back
  // so tests can see how the call adjusted it.
  void place(ScenarioModel& m) {
    SignalValues v{posizione, sx, s1, s2, s3, rapp, dx, d1, d2, d3, tempo};
    memo_segnale(m, v);
    tempo = v.tempo;
  }
};

/// The six values of a slowdown line.
struct Slowdown {
  // Defaults give start r(2000 / 50 + 1) = 41, end r(2500 / 50 + 1) = 51, and a warning 24 cells
  // before the start on 17; f_ta 0 lays no approach cells.
  std::int32_t x = 2000, v = 30, l = 500, f_tt = 0, f_ta = 0, d_v = 0;

  // Unlike Signal, nothing is read back, so changes the call might make to its arguments are not
  // observed.
  void place(ScenarioModel& m) { memo_rallentamento(m, {x, v, l, f_tt, f_ta, d_v}); }
};

// ---------------------------------------------------------------- signals

TEST(SignalPlacement, TakesTheCellAfterItsPositionAndMarksFourCellsBefore) {
  ScenarioModel m = empty_track();
  Signal s;  // segnale, 1050, 1, 5, 1, 0, 0, 0, 0,0,0, 0
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  // Each word packs a pair as 10 * first + second: word1 = 10 * s1 + d1 = 50, word2 = 10 * s2 + d2
  // = 10, word3 = 10 * s3 + d3 = 0.
  const TrackCell& c = m.cell(22);
  EXPECT_EQ(c.type, kSignal);
  EXPECT_EQ(c.word1, 50);
  EXPECT_EQ(c.word2, 10);
  EXPECT_EQ(c.word3, 0);
  EXPECT_EQ(c.word4, 3);
  EXPECT_EQ(c.signal_time, 0);
  // Marks go 2, 4, 6 and 8 cells before the signal, the i-th one worth 10 * object code + i.
  EXPECT_EQ(m.cell(20).approach_mark, 31);
  EXPECT_EQ(m.cell(18).approach_mark, 32);
  EXPECT_EQ(m.cell(16).approach_mark, 33);
  EXPECT_EQ(m.cell(14).approach_mark, 34);
  // Only those four cells are marked, and only cell 22 is typed.
  for (int i = 0; i <= kUpper; ++i) {
    if (i != 14 && i != 16 && i != 18 && i != 20) {
      EXPECT_EQ(m.cell(i).approach_mark, 0) << "cell " << i;
    }
    if (i != 22) {
      EXPECT_EQ(m.cell(i).type, kEmptyCell) << "cell " << i;
    }
  }
}

TEST(SignalPlacement, PacksBothGroupsIntoTheFourWords) {
  ScenarioModel m = empty_track();
  Signal s{.posizione = 2400, .sx = 2, .s1 = 2, .s2 = 3, .s3 = 1, .rapp = 4, .dx = 1, .d1 = 7, .d2 = 8, .d3 = 9};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  // 2400 / 50 + 1 = 49. word1 10 * 2 + 7 = 27, word2 10 * 3 + 8 = 38, word3 10 * 1 + 9 = 19;
  // object code 3 * 2 + 1 = 7 gives mark 71 on cell 47 up to 74 on cell 41.
  const TrackCell& c = m.cell(49);
  EXPECT_EQ(c.word1, 27);
  EXPECT_EQ(c.word2, 38);
  EXPECT_EQ(c.word3, 19);
  EXPECT_EQ(c.word4, 47);  // 10 * rapp + 3 * sx + dx
  EXPECT_EQ(m.cell(47).approach_mark, 71);
  EXPECT_EQ(m.cell(41).approach_mark, 74);
}

TEST(SignalPlacement, WordsKeepTheirLow16BitsOnOverflow) {
  ScenarioModel m = empty_track();
  Signal s{.posizione = 1050,
           .sx = 2,
           .s1 = 4000,
           .s2 = -4000,
           .s3 = 3276,
           .rapp = 7000,
           .dx = 1,
           .d1 = 7,
           .d2 = -1,
           .d3 = 8};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  const TrackCell& c = m.cell(22);
  // 10 * 4000 + 7 = 40007 wraps to negative, 10 * -4000 - 1 = -40001 wraps to positive, 32760 + 8
  // = 32768 is one past the int16 range, and word4 is 10 * 7000 + 3 * 2 + 1 = 70007.
  EXPECT_EQ(c.word1, static_cast<std::int16_t>(40007 - 65536));
  EXPECT_EQ(c.word2, static_cast<std::int16_t>(-40001 + 65536));
  EXPECT_EQ(c.word3, static_cast<std::int16_t>(32768 - 65536));
  EXPECT_EQ(c.word4, static_cast<std::int16_t>(70007 - 65536));
}

TEST(SignalPlacement, ApproachMarksKeepTheirLow8Bits) {
  ScenarioModel m = empty_track();
  Signal s{.posizione = 1050, .sx = 30, .dx = 0};  // object code 90: 900 + i
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  // 901 % 256 = 133: the mark is a byte, so only the low 8 bits of 10 * code + i remain.
  EXPECT_EQ(m.cell(20).approach_mark, (900 + 1) % 256);
  EXPECT_EQ(m.cell(14).approach_mark, (900 + 4) % 256);
}

struct TempoCase {
  std::int32_t sx;
  std::int32_t tempo;
  std::int32_t tempo_after;  // the argument is changed by the call
  // The byte left in the cell: the low 8 bits of the adjusted tempo when sx is 2, and 0 otherwise.
  std::uint8_t signal_time;
};

void PrintTo(const TempoCase& c, std::ostream* os) { *os << "sx " << c.sx << " tempo " << c.tempo; }

class SignalTempo : public ::testing::TestWithParam<TempoCase> {};

TEST_P(SignalTempo, IsRaisedBelow101AndStoredOnlyForSx2) {
  const TempoCase& tc = GetParam();
  ScenarioModel m = empty_track();
  m.cell(22).signal_time = 99;  // a stale value on a free cell is overwritten
  Signal s{.posizione = 1050, .sx = tc.sx, .tempo = tc.tempo};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(s.tempo, tc.tempo_after);
  EXPECT_EQ(m.cell(22).signal_time, tc.signal_time);
}

// Tempos 1 to 100 become 101, while 0, negatives and values from 101 up pass unchanged; 300 is
// stored as 300 - 256 = 44 and -5 as 251. The sx 1 case with tempo 50 shows the raise happens even
// when nothing is stored.
INSTANTIATE_TEST_SUITE_P(Cases, SignalTempo,
                         ::testing::Values(TempoCase{2, 0, 0, 0}, TempoCase{2, 1, 101, 101}, TempoCase{2, 50, 101, 101},
                                           TempoCase{2, 100, 101, 101}, TempoCase{2, 101, 101, 101},
                                           TempoCase{2, 230, 230, 230}, TempoCase{2, 255, 255, 255},
                                           TempoCase{2, 300, 300, 44}, TempoCase{2, -5, -5, 251},
                                           TempoCase{1, 230, 230, 0}, TempoCase{1, 50, 101, 0},
                                           TempoCase{0, 230, 230, 0}, TempoCase{3, 230, 230, 0}));

TEST(SignalPlacement, MarksAreWrittenWhateverTheCellHolds) {
  ScenarioModel m = empty_track();
  // Marks overwrite approach_mark whatever the type, so the board's old mark 84 and cell 16's 61
  // are replaced while type and word1 stay.
  m.cell(20) = TrackCell{.type = kSpeedBoard, .word1 = 2222, .approach_mark = 84};
  m.cell(18) = TrackCell{.type = kStationCell, .word1 = 3};
  m.cell(16).approach_mark = 61;
  Signal s;
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(m.cell(20).approach_mark, 31);
  EXPECT_EQ(m.cell(18).approach_mark, 32);
  EXPECT_EQ(m.cell(16).approach_mark, 33);
  // The objects under the marks stay as they were.
  EXPECT_EQ(m.cell(20).type, kSpeedBoard);
  EXPECT_EQ(m.cell(20).word1, 2222);
  EXPECT_EQ(m.cell(18).type, kStationCell);
  EXPECT_EQ(m.cell(18).word1, 3);
}

TEST(SignalPlacement, ReplacesAMountainMarkerAndKeepsTheStretchFields) {
  ScenarioModel m = empty_track();
  // A mountain marker does not refuse a signal: the type becomes kSignal while the stretch fields
  // mountain_kind, speed_limit, gradient and adhesion stay.
  m.cell(22) =
      TrackCell{.type = kMountainMarker, .mountain_kind = 2, .speed_limit = 24, .gradient = 105, .adhesion = 100};
  Signal s;
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  const TrackCell& c = m.cell(22);
  EXPECT_EQ(c.type, kSignal);
  EXPECT_EQ(c.mountain_kind, 2);
  EXPECT_EQ(c.speed_limit, 24);
  EXPECT_EQ(c.gradient, 105);
  EXPECT_EQ(c.adhesion, 100);
}

struct SignalRefusal {
  const char* name;
  std::int32_t posizione;
  int cell;               // r(posizione / 50 + 1)
  std::uint8_t occupant;  // type put in the signal's cell beforehand (0: none)
  int code;
};

void PrintTo(const SignalRefusal& c, std::ostream* os) { *os << c.name; }

class SignalRefused : public ::testing::TestWithParam<SignalRefusal> {};

TEST_P(SignalRefused, WritesNothing) {
  const SignalRefusal& tc = GetParam();
  ScenarioModel m = empty_track();
  Signal probe{.posizione = tc.posizione};
  // An occupant of 0 leaves the cell empty, for the cases refused only because the cell is too
  // close to cell 0.
  if (tc.occupant != 0) m.cell(tc.cell).type = tc.occupant;
  // Snapshot of the whole track; comparing after the call proves a refused signal writes neither
  // its cell nor any mark.
  const std::vector<TrackCell> before = m.track;
  probe.place(m);
  EXPECT_EQ(m.error_code, tc.code);
  EXPECT_EQ(m.track, before);
}

// Each of these seven types refuses the signal with kSignalOccupied, and the occupied test comes
// before the distance test.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignalRefused,
    ::testing::Values(SignalRefusal{"signal", 1050, 22, kSignal, kSignalOccupied},
                      SignalRefusal{"speed_board", 1050, 22, kSpeedBoard, kSignalOccupied},
                      SignalRefusal{"indication_board", 1050, 22, kIndicationBoard, kSignalOccupied},
                      SignalRefusal{"station_cell", 1050, 22, kStationCell, kSignalOccupied},
                      SignalRefusal{"slowdown_start", 1050, 22, kSlowdownStart, kSignalOccupied},
                      SignalRefusal{"abbattimento", 1050, 22, kAbbattimento, kSignalOccupied},
                      SignalRefusal{"abbattimento_no_value", 1050, 22, kAbbattimentoNoValue, kSignalOccupied},
                      // cell 7: the fourth mark would be on cell -1
                      SignalRefusal{"marks_before_track", 300, 7, 0, kSignalTooCloseToStart},
                      SignalRefusal{"cell_0", -50, 0, 0, kSignalTooCloseToStart},
                      // the occupied test comes first
                      SignalRefusal{"occupied_and_too_close", 300, 7, kSignal, kSignalOccupied}),
    [](const auto& info) { return info.param.name; });

TEST(SignalPlacement, CellEightIsTheFirstWithRoomForAllMarks) {
  // 325 / 50 + 1 = 7.5 rounds to 8; 324 gives 7.
  ScenarioModel m = empty_track();
  Signal ok{.posizione = 325};
  ok.place(m);
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(m.cell(8).type, kSignal);
  // Cell 8's fourth mark lands on 8 - 8 = 0, the first cell, so a mark on cell 0 is accepted and
  // one below it is refused.
  EXPECT_EQ(m.cell(0).approach_mark, 34);

  ScenarioModel n = empty_track();
  Signal refused{.posizione = 324};
  refused.place(n);
  EXPECT_EQ(n.error_code, kSignalTooCloseToStart);
  EXPECT_EQ(n.cell(7).type, kEmptyCell);
}

// -------------------------------------------------------------- slowdowns

TEST(SlowdownPlacement, EmbeddedSlowdownTakesWarningStartAndEnd) {
  // A track long enough for the embedded slowdown: 70850 / 50 + 1 = 1418 for the start, 71850 / 50
  // + 1 = 1438 for the end, and 1418 - 24 = 1394 for the warning.
  ScenarioModel m;
  m.track_upper = 2080;
  m.track.assign(2081, TrackCell{});
  Slowdown s{.x = 70850, .v = 30, .l = 1000};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(m.cell(1394).type, kSlowdownWarning);
  EXPECT_EQ(m.cell(1418).type, kSlowdownStart);
  EXPECT_EQ(m.cell(1438).type, kSlowdownEnd);
  for (int i : {1394, 1418, 1438}) EXPECT_EQ(m.cell(i).word1, 30) << "cell " << i;
  int typed = 0;
  for (const TrackCell& c : m.track) typed += c.type != kEmptyCell;
  EXPECT_EQ(typed, 3);  // no approach cells without f_ta
}

TEST(SlowdownPlacement, WordsOfStartEndAndWarning) {
  // 1950 over 500: warning 16, start 40, end 50. Stale words on the free cells
  // show which words each cell names.
  ScenarioModel m = empty_track();
  for (int i : {16, 40, 50}) m.cell(i) = TrackCell{.word1 = 77, .word2 = 77, .word3 = 77, .word4 = 77};
  Slowdown s{.x = 1950, .v = 60, .l = 500, .f_tt = 5, .f_ta = 0, .d_v = 0};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(m.cell(16).type, kSlowdownWarning);
  EXPECT_EQ(m.cell(40).type, kSlowdownStart);
  EXPECT_EQ(m.cell(50).type, kSlowdownEnd);
  for (int i : {16, 40, 50}) {
    EXPECT_EQ(m.cell(i).word1, 60) << "cell " << i;
    EXPECT_EQ(m.cell(i).word2, 77) << "cell " << i;  // d_v 0: kept
    EXPECT_EQ(m.cell(i).word4, 77) << "cell " << i;
  }
  // f_tt goes to word3 of the start and end only.
  EXPECT_EQ(m.cell(40).word3, 5);
  EXPECT_EQ(m.cell(50).word3, 5);
  EXPECT_EQ(m.cell(16).word3, 77);  // the warning carries no f_tt
}

TEST(SlowdownPlacement, DvGoesToWordTwoOfEveryCellAndStepsRepeat) {
  ScenarioModel m = empty_track();
  // A nonzero d_v is copied into word2 of warning, start and end; on approach cells word2 instead
  // repeats the step number that word1 holds.
  Slowdown s{.x = 1550, .v = 40, .l = 300, .f_tt = 2, .f_ta = 1, .d_v = 9};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  // 1550: W = 8, S = 32, E = 38, approach cells 7, 6, 5, 4
  for (int i : {8, 32, 38}) EXPECT_EQ(m.cell(i).word2, 9) << "cell " << i;
  // Approach cells run down from the warning: cell 8 - step gets word1 = step, for steps 1 to 4.
  for (int step = 1; step <= 4; ++step) {
    const TrackCell& c = m.cell(8 - step);
    EXPECT_EQ(c.type, kSlowdownApproach);
    EXPECT_EQ(c.word1, step);
    EXPECT_EQ(c.word2, step);
  }
}

TEST(SlowdownPlacement, At1550TheWarningIsCell8WithApproachCellsBelowIt) {
  ScenarioModel m = empty_track();
  // Seeds word2 so the test can show it is kept when d_v is 0.
  for (int i = 4; i <= 7; ++i) m.cell(i).word2 = 77;
  Slowdown s{.x = 1550, .v = 40, .l = 300, .f_ta = 1};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(m.cell(8).type, kSlowdownWarning);
  EXPECT_EQ(m.cell(8).word1, 40);
  for (int step = 1; step <= 4; ++step) {
    const TrackCell& c = m.cell(8 - step);
    EXPECT_EQ(c.type, kSlowdownApproach) << "step " << step;
    EXPECT_EQ(c.word1, step);
    EXPECT_EQ(c.word2, 77);  // d_v 0: the step is not repeated
  }
  // There are only four approach cells, so cell 3, five below the warning, stays empty.
  EXPECT_EQ(m.cell(3).type, kEmptyCell);
}

TEST(SlowdownPlacement, At1500ThereIsNoWarningEvenWithFta) {
  ScenarioModel m = empty_track();
  m.cell(7).type = kSpeedBoard;  // where the warning would be: not even looked at
  // 1500 / 50 + 1 = 31 puts the warning on 31 - 24 = 7, one below the lowest warning the 1550 test
  // accepts, and neither a warning nor approach cells are laid.
  Slowdown s{.x = 1500, .v = 40, .l = 300, .f_ta = 1, .d_v = 3};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(m.cell(31).type, kSlowdownStart);
  EXPECT_EQ(m.cell(37).type, kSlowdownEnd);
  EXPECT_EQ(m.cell(7).type, kSpeedBoard);
  for (int i = 0; i <= 30; ++i) {
    if (i != 7) {
      EXPECT_EQ(m.cell(i).type, kEmptyCell) << "cell " << i;
    }
  }
}

TEST(SlowdownPlacement, MountainMarkersAreFree) {
  ScenarioModel m = empty_track();
  // Every cell this slowdown takes holds a mountain marker, and each one is overwritten without an
  // error.
  for (int i : {4, 5, 6, 7, 8, 32, 38}) m.cell(i).type = kMountainMarker;
  Slowdown s{.x = 1550, .v = 40, .l = 300, .f_ta = 1};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(m.cell(8).type, kSlowdownWarning);
  EXPECT_EQ(m.cell(32).type, kSlowdownStart);
  EXPECT_EQ(m.cell(38).type, kSlowdownEnd);
  EXPECT_EQ(m.cell(4).type, kSlowdownApproach);
}

TEST(SlowdownPlacement, WordsKeepTheirLow16Bits) {
  ScenarioModel m = empty_track();
  // v keeps 70000 - 65536 = 4464, d_v -65537 keeps low bits that read as -1, and f_tt 65537 keeps
  // 1.
  Slowdown s{.x = 1950, .v = 70000, .l = 500, .f_tt = 65537, .f_ta = 0, .d_v = -65537};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  for (int i : {16, 40, 50}) {
    EXPECT_EQ(m.cell(i).word1, 70000 - 65536) << "cell " << i;
    EXPECT_EQ(m.cell(i).word2, -1) << "cell " << i;
  }
  EXPECT_EQ(m.cell(40).word3, 1);
  EXPECT_EQ(m.cell(50).word3, 1);
}

TEST(SlowdownPlacement, ADvWhoseLowBitsAreZeroStillCounts) {
  // d_v = 65536 is not 0, so it is written, as 0.
  ScenarioModel m = empty_track();
  m.cell(40).word2 = 77;
  Slowdown s{.x = 1950, .v = 30, .l = 500, .d_v = 65536};
  s.place(m);
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(m.cell(40).word2, 0);
}

struct SlowdownRefusal {
  const char* name;
  // Built from Slowdown's defaults, so only the fields a case names differ from x 2000, v 30, l
  // 500.
  Slowdown slowdown;
  std::vector<std::pair<int, std::uint8_t>> occupied;  // cell, type
  int code;
};

void PrintTo(const SlowdownRefusal& c, std::ostream* os) { *os << c.name; }

class SlowdownRefused : public ::testing::TestWithParam<SlowdownRefusal> {};

TEST_P(SlowdownRefused, WritesNothing) {
  const SlowdownRefusal& tc = GetParam();
  ScenarioModel m = empty_track();
  for (auto [cell, type] : tc.occupied) m.cell(cell).type = type;
  // Occupants are set before the snapshot, so only the call's own writes can make the comparison
  // fail.
  const std::vector<TrackCell> before = m.track;
  Slowdown s = tc.slowdown;
  s.place(m);
  EXPECT_EQ(m.error_code, tc.code);
  EXPECT_EQ(m.track, before);
}

// x 2000, l 500: W = 17, S = 41, E = 51, approach cells 16 to 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlowdownRefused,
    ::testing::Values(
        SlowdownRefusal{"warning", {.f_ta = 1}, {{17, kSignal}}, kSlowdownWarningOccupied},
        SlowdownRefusal{"start", {.f_ta = 1}, {{41, kStationCell}}, kSlowdownStartOccupied},
        SlowdownRefusal{"end", {.f_ta = 1}, {{51, kSpeedBoard}}, kSlowdownEndOccupied},
        SlowdownRefusal{"end_beyond_track", {.x = 4500, .l = 600}, {}, kSlowdownEndOutsideTrack},
        SlowdownRefusal{"negative_length", {.x = 2000, .l = -2100}, {}, kSlowdownEndOutsideTrack},
        // the warning is tested first, then the start, then the end's range
        SlowdownRefusal{"warning_before_start", {}, {{17, kSignal}, {41, kSignal}}, kSlowdownWarningOccupied},
        SlowdownRefusal{"start_before_end", {}, {{41, kSignal}, {51, kSignal}}, kSlowdownStartOccupied},
        SlowdownRefusal{"start_before_range", {.x = 4500, .l = 600}, {{91, kSignal}}, kSlowdownStartOccupied}),
    [](const auto& info) { return info.param.name; });

TEST(SlowdownPlacement, OccupiedApproachCellLeavesStartEndAndWarningWritten) {
  ScenarioModel m = empty_track();
  m.cell(14).type = kSignal;  // third of the approach cells 16, 15, 14, 13
  Slowdown s{.x = 2000, .v = 50, .l = 500, .f_tt = 0, .f_ta = 1, .d_v = 0};
  s.place(m);
  // Warning, start and end are laid before the approach cells are checked, but all four approach
  // cells are checked before any is written.
  EXPECT_EQ(m.error_code, kSlowdownApproachOccupied);
  EXPECT_EQ(m.cell(17).type, kSlowdownWarning);
  EXPECT_EQ(m.cell(41).type, kSlowdownStart);
  EXPECT_EQ(m.cell(51).type, kSlowdownEnd);
  for (int i : {17, 41, 51}) EXPECT_EQ(m.cell(i).word1, 50) << "cell " << i;
  // None of the approach cells is laid, not even those before the taken one.
  EXPECT_EQ(m.cell(16).type, kEmptyCell);
  EXPECT_EQ(m.cell(15).type, kEmptyCell);
  EXPECT_EQ(m.cell(14).type, kSignal);
  EXPECT_EQ(m.cell(13).type, kEmptyCell);
}

TEST(SlowdownPlacement, OffGridStartCanPutTheFirstApproachCellOnTheWarning) {
  // 1575: W = r(8.5) = 8 and h = r(7.5) = 8, so the first approach cell is the
  // warning cell just written.
  ScenarioModel m = empty_track();
  // On-grid starts put the first approach cell one below the warning; here both roundings give
  // cell 8, which already holds the warning, so the approach check fails and cell 7 stays empty.
  Slowdown s{.x = 1575, .v = 30, .l = 500, .f_ta = 1};
  s.place(m);
  EXPECT_EQ(m.error_code, kSlowdownApproachOccupied);
  EXPECT_EQ(m.cell(8).type, kSlowdownWarning);
  EXPECT_EQ(m.cell(7).type, kEmptyCell);
}

}  // namespace
}  // namespace sb
