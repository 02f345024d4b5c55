// The train half of the parse: make-up, clock, profiles, stations, signals,
// slowdowns and abbattimento points, and every way it stops.

#include <cstdint>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/error_catalogue.h"
#include "model/model.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using File = FaultSource::File;

// Cells run from 0 to U, so kPlainLine has 341 cells. Position 16900 lands on cell 338, which is U
// - 2, and a completed profile reaches cell U - 3 = 337.
constexpr std::int32_t kPlainUpper = 340;  // U of kPlainLine: positions up to 16900, stations up to 16200

// Gives the decimal text of a value, so the builders below can put negative and out-of-range
// numbers into a line.
std::string num(std::int64_t v) { return std::to_string(v); }

/// A train whose both profiles start at position 0 (speed 100, adhesion 100),
/// then `body`, then "[fine]". The body begins on line 4.
std::string train(const std::string& body) {
  return "[generale]\r\naderenza, 0, 100\r\nvelocita, 0, 100\r\n" + body + "[fine]\r\n";
}

// Builds a station line with 16 values before the name: position, kind, length, a zero, values 5
// and 6, then fixed values ending in the time 0, 0, 0, so the entry's number4 comes out 0.
// StationValuesLandInTheirFields shows where each value lands.
std::string stazione(std::int64_t p, int kind, std::int64_t length, int v5 = 0, int v6 = 0,
                     const std::string& name = "STAZIONE") {
  return "stazione, " + num(p) + ", " + num(kind) + ", " + num(length) + ", 0, " + num(v5) + ", " + num(v6) +
         ", 1, 1, 0, 4, 1, 1, 0, 0, 0, 0, " + name + "\r\n";
}

// The position comes first and `rest` holds the other ten values. A signal's cell is position / 50
// + 1, so 1050 and 1060 both land on cell 22.
std::string segnale(std::int64_t p, const std::string& rest = "1, 5, 1, 0, 0, 0, 0, 0, 0, 0") {
  return "segnale, " + num(p) + ", " + rest + "\r\n";
}

// The start cell is x / 50 + 1 (2000 gives 41). The warning sits 24 cells before the start and the
// end l / 50 cells after it, so a slowdown at 2250 puts its warning on 46 - 24 = 22, and one at
// 500 over 550 ends on 11 + 11 = 22. A nonzero f_ta also claims an approach cell, which
// slowdown_approach_taken relies on.
std::string rallentamento(std::int64_t x, std::int64_t l, int f_ta = 0) {
  return "rallentamento, " + num(x) + ", 30, " + num(l) + ", 0, " + num(f_ta) + ", 0\r\n";
}

/// The plain line with one gradient beyond its track: the line half leaves
/// code 15 at kLineFaultPosition, and the train half still runs.
constexpr std::int32_t kLineFaultPosition = 90000;
// The TrainStop cases run on this line still expect track_upper to be kPlainUpper, so the stray
// gradient changes the code but not the track size.
const std::string kLineLeaving15 =
    "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n"
    "pendenza, 90000, 0\r\n[fine]\r\n";

/// The plain line with a kilometric progressive that is not a multiple of 50.
const std::string kLineWithBadProgressive =
    "[generale]\r\nlunghezza percorso,    10000\r\nprogressiva chilometrica uno,  0,  25,  0\r\n"
    "[pendenze]\r\npendenza,  0,   0\r\n[fine]\r\n";

/// kLineLeaving15 with 76 indication boards before the fault: boards take
/// entries 80 down to 5, so the board slot is 4 and two stations fit.
std::string line_with_76_boards() {
  std::string text = "[generale]\r\nlunghezza percorso,    10000\r\n[indicazioni]\r\n";
  // Board i goes at 1000 + 50 i, one board per cell from 1000 to 4750. The last board, (B75), is
  // the one StationTableFull expects in entry 5.
  for (int i = 0; i < 76; ++i) text += "cartello_indicatore, " + num(1000 + 50 * i) + ", (B" + num(i) + ")\r\n";
  return text + "pendenza, 90000, 0\r\n[fine]\r\n";
}

// Both files are given as text. TrainStop calls test::parse directly instead, so it can pass
// nullptr for a missing train file.
test::Parsed run(const std::string& line, const std::string& train_text) {
  return test::parse(line.c_str(), train_text.c_str());
}

using test::train_file_left;

// Counts the track cells of one type; each comparison adds 0 or 1. Tests use it to show a
// placement touched exactly one cell, e.g. kPlainUpper empty cells out of kPlainUpper + 1 after
// one abbattimento.
int count_type(const ScenarioModel& m, std::uint8_t type) {
  int n = 0;
  for (const TrackCell& c : m.track) n += c.type == type;
  return n;
}

// ------------------------------------------------------ the embedded train

class EmbeddedTrain : public ::testing::Test {
 protected:
  // Parses the embedded line and train once for the whole suite. Every test here only reads the
  // shared result, so no test may change it.
  static void SetUpTestSuite() {
    parsed_ = new test::Parsed(run(test::embedded_line_text(), test::embedded_train_text()));
  }
  // Frees the shared parse after the suite's last test and clears the pointer so nothing reads a
  // freed model.
  static void TearDownTestSuite() {
    delete parsed_;
    parsed_ = nullptr;
  }
  static const ScenarioModel& m() { return parsed_->model; }
  static test::Parsed* parsed_;
};
test::Parsed* EmbeddedTrain::parsed_ = nullptr;

TEST_F(EmbeddedTrain, ParsesWithoutFaultAndDeletesBothFiles) {
  // Code 0 means no fault, and both files are deleted and the folder left empty even on success.
  EXPECT_EQ(m().error_code, 0);
  ASSERT_EQ(m().track_upper, 2080);
  EXPECT_FALSE(train_file_left(*parsed_));
  EXPECT_TRUE(parsed_->folder.files().empty());
}

TEST_F(EmbeddedTrain, MakeUpSandAndClock) {
  // header[84] takes the percentuale massa frenata value in number1 and numero vetture in number3.
  // header[86] takes sabbia in word1 and the three orologio numbers in words 3 to 5, as
  // EveryKeywordIgnoresLetterCase and ALaterSettingOverwritesAnEarlierOne confirm.
  EXPECT_EQ(m().header[84].number1, 135);
  EXPECT_EQ(m().header[84].number3, 12);
  EXPECT_EQ(m().header[86].word1, 300);
  EXPECT_EQ(m().header[86].word2, 0);
  EXPECT_EQ(m().header[86].word3, 19);
  EXPECT_EQ(m().header[86].word4, 9);
  EXPECT_EQ(m().header[86].word5, 40);
}

TEST_F(EmbeddedTrain, FirstStation) {
  // The area -600 to 600 gives the station cell 600 / 50 - 1 = 11, and marks 81 to 84 fall on
  // cells 10 down to 7. number4 is the time in seconds: 69000 = 19 × 3600 + 10 × 60.
  const HeaderEntry& e = m().header[1];
  EXPECT_EQ(e.number3, 0);
  EXPECT_EQ(e.byte1, 8);
  EXPECT_EQ(e.number1, -600);
  EXPECT_EQ(e.number2, 600);
  EXPECT_EQ(e.number4, 69000);
  EXPECT_EQ(e.byte5, 0);
  EXPECT_EQ(e.byte6, 0);
  EXPECT_EQ(e.text, "FIRENZE S.M.N.");
  EXPECT_EQ(m().cell(11).type, kStationCell);
  EXPECT_EQ(m().cell(11).word1, 1);
  EXPECT_EQ(m().cell(10).approach_mark, 81);
  EXPECT_EQ(m().cell(9).approach_mark, 82);
  EXPECT_EQ(m().cell(8).approach_mark, 83);
  EXPECT_EQ(m().cell(7).approach_mark, 84);
}

TEST_F(EmbeddedTrain, SecondStationHasTheLongerArea) {
  // Value 6 is set here (byte5 1), which adds 50 m to the end, giving 3050, so the station cell is
  // 3050 / 50 - 1 = 60.
  const HeaderEntry& e = m().header[2];
  EXPECT_EQ(e.number1, 2500);
  EXPECT_EQ(e.number2, 3050);
  EXPECT_EQ(e.byte5, 1);
  EXPECT_EQ(m().cell(60).type, kStationCell);
  EXPECT_EQ(m().cell(60).word1, 2);
}

// Kinds 25 and above (entries 5, 9 and 15 here) get a header entry but no track cell, so those
// indexes are absent from the set. Entry 17 stays default-constructed.
TEST_F(EmbeddedTrain, SixteenStationsAndOnlyThoseBelowKind25HaveACell) {
  for (int j = 1; j <= 16; ++j) EXPECT_FALSE(m().header[j].text.empty()) << "entry " << j;
  EXPECT_EQ(m().header[17], HeaderEntry{});
  EXPECT_EQ(m().header[16].number4, 72420);
  EXPECT_EQ(m().header[16].text, "BOLOGNA C.LE");
  EXPECT_EQ(m().header[12].text, "MONZUNO-VADO");
  EXPECT_EQ(m().header[5].byte1, 28);
  EXPECT_EQ(m().header[9].byte1, 26);
  EXPECT_EQ(m().header[15].byte1, 25);
  std::set<int> with_cell;
  for (const TrackCell& c : m().track) {
    if (c.type == kStationCell) with_cell.insert(c.word1);
  }
  const std::set<int> expected = {1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14, 16};
  EXPECT_EQ(with_cell, expected);
}

TEST_F(EmbeddedTrain, SpeedProfile) {
  // Speeds are stored in 5 km/h steps (6 is 30, 24 is 120). The last three cells, U - 2 to U, are
  // never filled.
  for (int i = 0; i <= 17; ++i) EXPECT_EQ(m().cell(i).speed_limit, 6) << "cell " << i;
  for (int i = 18; i <= 65; ++i) EXPECT_EQ(m().cell(i).speed_limit, 24) << "cell " << i;
  for (int i = 1920; i <= 2077; ++i) EXPECT_EQ(m().cell(i).speed_limit, 6) << "cell " << i;
  for (int i = 2078; i <= 2080; ++i) EXPECT_EQ(m().cell(i).speed_limit, 0) << "cell " << i;
}

TEST_F(EmbeddedTrain, AdhesionProfile) {
  for (int i = 0; i <= 2077; ++i) ASSERT_EQ(m().cell(i).adhesion, 100) << "cell " << i;
  for (int i = 2078; i <= 2080; ++i) EXPECT_EQ(m().cell(i).adhesion, 0) << "cell " << i;
}

TEST_F(EmbeddedTrain, FirstAndLastSignals) {
  const TrackCell& first = m().cell(22);
  EXPECT_EQ(first.type, kSignal);
  EXPECT_EQ(first.word1, 50);
  EXPECT_EQ(first.word2, 10);
  EXPECT_EQ(first.word3, 0);
  EXPECT_EQ(first.word4, 3);
  EXPECT_EQ(first.signal_time, 0);
  // A signal's approach marks 31 to 34 go on every second cell below it, so the signal on cell 22
  // marks cells 20, 18, 16 and 14.
  EXPECT_EQ(m().cell(20).approach_mark, 31);
  EXPECT_EQ(m().cell(18).approach_mark, 32);
  EXPECT_EQ(m().cell(16).approach_mark, 33);
  EXPECT_EQ(m().cell(14).approach_mark, 34);

  const TrackCell& last = m().cell(1911);
  EXPECT_EQ(last.type, kSignal);
  EXPECT_EQ(last.word1, 20);
  EXPECT_EQ(last.word2, 30);
  EXPECT_EQ(last.word3, 10);
  EXPECT_EQ(last.word4, 6);
  EXPECT_EQ(last.signal_time, 230);
  EXPECT_EQ(count_type(m(), kSignal), 45);
}

TEST_F(EmbeddedTrain, Slowdown) {
  // Warning, start and end lie 24 and 20 cells apart, and each carries the value 30 in word1. This
  // slowdown claims no approach cell.
  EXPECT_EQ(m().cell(1394).type, kSlowdownWarning);
  EXPECT_EQ(m().cell(1418).type, kSlowdownStart);
  EXPECT_EQ(m().cell(1438).type, kSlowdownEnd);
  for (int i : {1394, 1418, 1438}) EXPECT_EQ(m().cell(i).word1, 30) << "cell " << i;
  EXPECT_EQ(count_type(m(), kSlowdownApproach), 0);
}

// ------------------------------------------------------------------ stops

struct StopCase {
  const char* name;
  std::string line;
  std::optional<std::string> train;  // nothing: no train file at all
  // Expected error_code. Code 15 is the beyond-track code that kLineLeaving15 also leaves.
  int code;
  // For cases that only inherit the line's code 15, the position stays kLineFaultPosition.
  std::int32_t position;
  // The file the fault is charged to.
  File file;
  int fault_line;           // -1: not checked
  bool profiles_completed;  // true only when the loop was left, not stopped
};

// gtest prints a parameter through a PrintTo found by argument-dependent lookup. Naming the case
// keeps failure messages short.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class TrainStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(TrainStop, RecordsCodePositionAndSourceAndDeletesTheFile) {
  const StopCase& tc = GetParam();
  test::Parsed p = test::parse(tc.line.c_str(), tc.train ? tc.train->c_str() : nullptr);
  const ScenarioModel& m = p.model;
  EXPECT_EQ(m.error_code, tc.code);
  EXPECT_EQ(m.error_position, tc.position);
  EXPECT_EQ(m.fault_source.file, tc.file);
  // Cases whose fault is charged to the line file give -1, because the fault line is not one of
  // the train's.
  if (tc.fault_line >= 0) {
    EXPECT_EQ(m.fault_source.line, tc.fault_line);
  }
  EXPECT_FALSE(train_file_left(p));
  EXPECT_TRUE(p.folder.files().empty());
  // Every case keeps the plain track size, whatever the fault.
  ASSERT_EQ(m.track_upper, kPlainUpper);
  // A completed profile carries the base points (100 / 5 = 20, adhesion 100) up to cell U - 3 and
  // leaves U - 2 at 0. A stop never writes the last stored point, so U - 3 reads 0.
  if (tc.profiles_completed) {
    EXPECT_EQ(m.cell(kPlainUpper - 3).speed_limit, 20);
    EXPECT_EQ(m.cell(kPlainUpper - 3).adhesion, 100);
    EXPECT_EQ(m.cell(kPlainUpper - 2).speed_limit, 0);
  } else {
    EXPECT_EQ(m.cell(kPlainUpper - 3).speed_limit, 0);
  }
}

const std::string kPlain = test::kPlainLine;

INSTANTIATE_TEST_SUITE_P(
    Cases, TrainStop,
    ::testing::Values(
        // Beyond the track: the loop is left and the profiles are completed.
        StopCase{"speed_point_beyond", kPlain, train("velocita, 16950, 50\r\n"), 15, 16950, File::kTrain, 4, true},
        StopCase{"adhesion_point_beyond", kPlain, train("aderenza, 16950, 50\r\n"), 15, 16950, File::kTrain, 4, true},
        StopCase{"signal_beyond", kPlain, train(segnale(16950)), 15, 16950, File::kTrain, 4, true},
        StopCase{"slowdown_beyond", kPlain, train(rallentamento(16950, 100)), 15, 16950, File::kTrain, 4, true},
        StopCase{"abbattimento_beyond", kPlain, train("abbattimento, 16950, 180\r\n"), 15, 16950, File::kTrain, 4,
                 true},
        StopCase{"station_beyond", kPlain, train(stazione(16250, 12, 500)), 15, 16250, File::kTrain, 4, true},
        StopCase{"signal_cell_negative", kPlain, train(segnale(-100)), 15, -100, File::kTrain, 4, true},
        StopCase{"slowdown_cell_negative", kPlain, train(rallentamento(-100, 500)), 15, -100, File::kTrain, 4, true},
        StopCase{"abbattimento_cell_negative", kPlain, train("abbattimento, -50, 180\r\n"), 15, -50, File::kTrain, 4,
                 true},
        // Stops: the profiles stay as far as they were filled.
        StopCase{"signal_on_signal", kPlain, train(segnale(1050) + segnale(1060)), 16, 1060, File::kTrain, 5, false},
        StopCase{"signal_too_close_to_start", kPlain, train(segnale(300)), 29, 300, File::kTrain, 4, false},
        StopCase{"slowdown_warning_taken", kPlain, train(segnale(1050) + rallentamento(2250, 500)), 17, 2250,
                 File::kTrain, 5, false},
        StopCase{"slowdown_start_taken", kPlain, train(segnale(1050) + rallentamento(1050, 500)), 18, 1050,
                 File::kTrain, 5, false},
        StopCase{"slowdown_end_taken", kPlain, train(segnale(1050) + rallentamento(500, 550)), 19, 500, File::kTrain, 5,
                 false},
        StopCase{"slowdown_approach_taken", kPlain, train(segnale(1650) + rallentamento(3000, 500, 1)), 20, 3000,
                 File::kTrain, 5, false},
        StopCase{"slowdown_end_beyond_track", kPlain, train(rallentamento(16000, 2000)), 30, 16000, File::kTrain, 4,
                 false},
        StopCase{"slowdown_negative_length", kPlain, train(rallentamento(5000, -5100)), 30, 5000, File::kTrain, 4,
                 false},
        StopCase{"abbattimento_on_signal", kPlain, train(segnale(1050) + "abbattimento, 1100, 180\r\n"), 7, 1100,
                 File::kTrain, 5, false},
        StopCase{"station_position_not_multiple", kPlain, train(stazione(2725, 12, 500)), 8, 2725, File::kTrain, 4,
                 false},
        StopCase{"station_length_not_multiple", kPlain, train(stazione(2750, 12, 550)), 9, 2750, File::kTrain, 4,
                 false},
        StopCase{"stations_300_m_apart", kPlain, train(stazione(2750, 12, 500) + stazione(3550, 12, 500)), 22, 3550,
                 File::kTrain, 5, false},
        StopCase{"station_cell_beyond_track", kPlain, train(stazione(16200, 8, 1000)), 27, 16200, File::kTrain, 4,
                 false},
        // These leave the error position as the line half left it.
        StopCase{"station_cell_at_1", kLineLeaving15, train(stazione(0, 12, 200)), 24, kLineFaultPosition, File::kTrain,
                 4, false},
        StopCase{
            "station_table_full", line_with_76_boards(),
            train(stazione(0, 26, 200) + stazione(1000, 26, 200) + stazione(2000, 26, 200) + stazione(3000, 26, 200)),
            10, kLineFaultPosition, File::kTrain, 6, false},
        StopCase{"no_train_file", kLineLeaving15, std::nullopt, 25, kLineFaultPosition, File::kTrain, 0, false},
        StopCase{"value_beyond_16_bits", kLineLeaving15, train("sabbia, 32768\r\n"), 25, kLineFaultPosition,
                 File::kTrain, 4, false},
        StopCase{"value_beyond_8_bits", kLineLeaving15, train(stazione(2750, 256, 500)), 25, kLineFaultPosition,
                 File::kTrain, 4, false},
        StopCase{"negative_8_bit_value", kLineLeaving15, train(stazione(2750, -1, 500)), 25, kLineFaultPosition,
                 File::kTrain, 4, false},
        // the step of 1278 km/h is stored, and fails, when the next point fills its cells; the
        // fault is named at the point that gave it
        StopCase{"speed_step_beyond_255", kLineLeaving15, train("velocita, 100, 1278\r\nvelocita, 200, 100\r\n"), 25,
                 kLineFaultPosition, File::kTrain, 4, false},
        StopCase{"station_time_beyond_32_bits", kLineLeaving15,
                 train("stazione, 2750, 12, 500, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 596524, 0, 0, X\r\n"), 25,
                 kLineFaultPosition, File::kTrain, 4, false},
        StopCase{"adhesion_fill_beyond_track", kLineLeaving15,
                 train("aderenza, 16900, 100\r\naderenza, 16900, 100\r\naderenza, 16900, 100\r\n"
                       "aderenza, 16900, 100\r\naderenza, 16900, 100\r\n"),
                 25, kLineFaultPosition, File::kTrain, 8, false},
        // The progressives are checked last, after the loop was left...
        StopCase{"progressive_after_beyond", kLineWithBadProgressive, train("velocita, 16950, 50\r\n"), 2, 16950,
                 File::kLine, -1, true},
        // ...and not at all after a stop.
        StopCase{"progressive_not_after_stop", kLineWithBadProgressive, train(segnale(1050) + segnale(1060)), 16, 1060,
                 File::kTrain, 5, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrainParser, StoredValueLimitsAreInclusive) {
  // r(1277 / 5) = 255 fits a cell; a station time of exactly 2^31 - 1 seconds fits.
  test::Parsed p = run(kPlain, train("velocita, 100, 1277\r\nvelocita, 200, 100\r\n"
                                     "stazione, 2750, 12, 500, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 596523, 14, 7, X\r\n"));
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.cell(2).speed_limit, 255);
  // 596523 × 3600 + 14 × 60 + 7 = 2147483647, the largest value a signed 32-bit field holds.
  EXPECT_EQ(p.model.header[1].number4, 2147483647);
}

TEST(TrainParser, StationTableFullKeepsTheRefusedStationAndReadsNoFurther) {
  test::Parsed p = run(line_with_76_boards(), train(stazione(0, 26, 200) + stazione(1000, 26, 200) +
                                                    stazione(2000, 26, 200) + stazione(3000, 26, 200)));
  ASSERT_EQ(p.model.error_code, kStationTableFull);
  EXPECT_EQ(p.model.header[3].number3, 2000);
  EXPECT_EQ(p.model.header[4], HeaderEntry{});
  EXPECT_EQ(p.model.header[5].text, "(B75)");
}

TEST(TrainParser, StationCellBeyondTrackWritesNoMarks) {
  // Kind 8 at 16200 over 1000: area end 17200, station cell 343 > U. Its marks
  // would fall on 342 to 339.
  test::Parsed refused = run(kPlain, train(stazione(16200, 8, 1000)));
  ASSERT_EQ(refused.model.error_code, kStationBeyondTrack);
  // None of cells 330 to U is touched, so the refusal comes before any mark or station cell is
  // written.
  for (int i = 330; i <= kPlainUpper; ++i) {
    EXPECT_EQ(refused.model.cell(i).approach_mark, 0) << "cell " << i;
    EXPECT_EQ(refused.model.cell(i).type, kEmptyCell) << "cell " << i;
  }
  // A kind without a cell is not refused for the same area.
  test::Parsed header_only = run(kPlain, train(stazione(16200, 26, 1000)));
  EXPECT_EQ(header_only.model.error_code, 0);
  // Kind 26 keeps the half-length area: 16200 + 1000 / 2 = 16700.
  EXPECT_EQ(header_only.model.header[1].number2, 16700);
}

TEST(TrainParser, StationsExactly350MetresApartAreAccepted) {
  // The areas 2750 ± 250 and 3600 ± 250 end and start at 3000 and 3350, 350 m apart, the smallest
  // gap accepted; 3550 in stations_300_m_apart is refused.
  test::Parsed p = run(kPlain, train(stazione(2750, 12, 500) + stazione(3600, 12, 500)));
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.header[1].number2, 3000);
  EXPECT_EQ(p.model.header[2].number1, 3350);
}

// ------------------------------------------- a code left by the line half

struct LineFaultCase {
  const char* name;
  std::string first_line;  // the first signal or slowdown line
  // The fault position is the signal's or slowdown's own, not kLineFaultPosition.
  std::int32_t position;
  int placed_cell;  // the placement is made before the code is looked at
  std::uint8_t placed_type;
};

void PrintTo(const LineFaultCase& c, std::ostream* os) { *os << c.name; }

class LineFault15 : public ::testing::TestWithParam<LineFaultCase> {};

TEST_P(LineFault15, StopsTheTrainAtTheFirstSignalOrSlowdown) {
  const LineFaultCase& tc = GetParam();
  test::Parsed p = run(kLineLeaving15, train(stazione(2750, 12, 500) + "sabbia, 7\r\n" + tc.first_line + segnale(4050) +
                                             "sabbia, 9\r\n"));
  const ScenarioModel& m = p.model;
  EXPECT_EQ(m.error_code, kBeyondTrack);
  EXPECT_EQ(m.error_position, tc.position);
  EXPECT_EQ(m.fault_source.file, File::kTrain);
  EXPECT_EQ(m.fault_source.line, 6);
  EXPECT_FALSE(train_file_left(p));
  // What came before is kept, what came after is not read.
  EXPECT_EQ(m.header[1].number3, 2750);
  // The station at 2750 over 500 ends at 3000, so its cell is 3000 / 50 - 1 = 59.
  EXPECT_EQ(m.cell(59).type, kStationCell);
  EXPECT_EQ(m.header[86].word1, 7);
  EXPECT_EQ(m.cell(tc.placed_cell).type, tc.placed_type);
  EXPECT_EQ(m.cell(82).type, kEmptyCell);
  // The stop leaves the profiles uncompleted.
  EXPECT_EQ(m.cell(kPlainUpper - 3).speed_limit, 0);
}

// The signal at 1050 takes cell 22; the slowdown at 2000 starts on 2000 / 50 + 1 = 41.
INSTANTIATE_TEST_SUITE_P(Cases, LineFault15,
                         ::testing::Values(LineFaultCase{"signal", segnale(1050), 1050, 22, kSignal},
                                           LineFaultCase{"slowdown", rallentamento(2000, 500), 2000, 41,
                                                         kSlowdownStart}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrainParser, LineFault15DoesNotStopStationsOrProfiles) {
  // The line's code 15 stops neither stations, abbattimento points nor the profile completion. The
  // abbattimento at 4000 takes cell 80 and cell U - 3 still gets 20, while the error position
  // stays the line's.
  test::Parsed p = run(kLineLeaving15, train(stazione(2750, 12, 500) + "abbattimento, 4000, 180\r\n"));
  EXPECT_EQ(p.model.error_code, kBeyondTrack);
  EXPECT_EQ(p.model.error_position, kLineFaultPosition);
  EXPECT_EQ(p.model.cell(59).type, kStationCell);
  EXPECT_EQ(p.model.cell(80).type, kAbbattimento);
  EXPECT_EQ(p.model.cell(kPlainUpper - 3).speed_limit, 20);
}

// --------------------------------------------------------------- stations

TEST(TrainParser, AStationNameOfTheLongestTextIsKeptWhole) {
  // kLongestText characters is the most a name can hold and still be kept whole.
  const std::string name(kLongestText, 'N');
  test::Parsed p = run(kPlain, train(stazione(2750, 12, 500, 0, 0, name)));
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.header[1].text, name);
}

TEST(TrainParser, AStationNameTooLongForItsRecordIsARunTimeFailureKeepingWhatCameBefore) {
  // One byte past the limit, and sizes of 65536 and above, all fail the same way.
  for (const std::size_t length : {kLongestText + 1, std::size_t{65536}, std::size_t{70000}}) {
    SCOPED_TRACE(length);
    test::Parsed p =
        run(kPlain, train("sabbia, 7\r\n" + stazione(2750, 12, 500, 0, 0, std::string(length, 'N')) + "sabbia, 9\r\n"));
    const ScenarioModel& m = p.model;
    EXPECT_EQ(m.error_code, kRunTimeFailure);
    EXPECT_EQ(m.fault_source.line, 5);
    // The detail text names the name's length in bytes.
    EXPECT_NE(m.fault_source.detail.find(std::to_string(length) + " bytes"), std::string::npos)
        << m.fault_source.detail;
    // The values read before the name stay; the name and what follows do not.
    EXPECT_EQ(m.header[1].number3, 2750);
    EXPECT_EQ(m.header[1].byte1, 12);
    EXPECT_EQ(m.header[1].text, "");
    EXPECT_EQ(m.header[86].word1, 7);
    // No station cell is placed once the name fails.
    EXPECT_NE(m.cell(59).type, kStationCell);
  }
}

struct KindCase {
  int kind;
  int length;
  // Expected area start and end, checked against number1 and number2.
  std::int32_t start;
  std::int32_t end;
  int station_cell;  // -1: none
  // Whether marks 81 to 84 fill the four cells below the station cell.
  bool marks;
  std::uint8_t value5;  // byte field 6
  std::uint8_t value6;  // byte field 5
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << "kind " << c.kind << " length " << c.length; }

class StationKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(StationKind, AreaCellAndMarks) {
  const KindCase& tc = GetParam();
  // A header-only first station, so that the second keeps its values 5 and 6.
  test::Parsed p = run(kPlain, train(stazione(0, 26, 200) + stazione(5000, tc.kind, tc.length, 7, 1)));
  const ScenarioModel& m = p.model;
  ASSERT_EQ(m.error_code, 0);
  const HeaderEntry& e = m.header[2];
  EXPECT_EQ(e.byte1, tc.kind);
  EXPECT_EQ(e.number3, 5000);
  EXPECT_EQ(e.number1, tc.start);
  EXPECT_EQ(e.number2, tc.end);
  EXPECT_EQ(e.byte6, tc.value5);
  EXPECT_EQ(e.byte5, tc.value6);
  if (tc.station_cell >= 0) {
    EXPECT_EQ(m.cell(tc.station_cell).type, kStationCell);
    EXPECT_EQ(m.cell(tc.station_cell).word1, 2);
  }
  EXPECT_EQ(count_type(m, kStationCell), tc.station_cell >= 0 ? 1 : 0);
  int marked = 0;
  for (const TrackCell& c : m.track) marked += c.approach_mark != 0;
  if (tc.marks) {
    EXPECT_EQ(marked, 4);
    // The marks count up as they go down: station cell - 1 gets 81 and station cell - 4 gets 84.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(m.cell(tc.station_cell - i).approach_mark, 80 + i) << "mark " << i;
  } else {
    EXPECT_EQ(marked, 0);
  }
}

// For a station at 5000 over 600: kinds 5 and 6 give 4400 to 5000 + 600 / 4 = 5150, cell 102, with
// no marks and value 6 dropped. Kinds 7 and 8 give 4400 to 5600 and cell 111. Kinds 0, 12 and 24
// give 5000 ∓ 300 plus 50 for value 6, so 4700 to 5350 and cell 106. Over 400 that becomes 4800 to
// 5250 and cell 104, with byte6 0 although 7 was given. Kinds 25 and 255 get the area but no cell.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationKind,
    ::testing::Values(KindCase{5, 600, 4400, 5150, 102, false, 7, 0}, KindCase{6, 600, 4400, 5150, 102, false, 7, 0},
                      KindCase{7, 600, 4400, 5600, 111, true, 7, 0}, KindCase{8, 600, 4400, 5600, 111, true, 7, 0},
                      KindCase{0, 600, 4700, 5350, 106, true, 7, 1}, KindCase{12, 600, 4700, 5350, 106, true, 7, 1},
                      KindCase{24, 600, 4700, 5350, 106, true, 7, 1}, KindCase{12, 400, 4800, 5250, 104, true, 0, 1},
                      KindCase{25, 600, 4700, 5350, -1, false, 7, 1}, KindCase{255, 600, 4700, 5350, -1, false, 7, 1}));

TEST(TrainParser, StationValuesLandInTheirFields) {
  test::Parsed p = run(kPlain, train(stazione(0, 26, 200) +
                                     "stazione, 5000, 12, 600, 11, 12, 13, 1400, -1500, 16, 1700, 1800, 1900, 20, "
                                     "1, 2, 3, SAN BENEDETTO V.d.S\r\n"));
  ASSERT_EQ(p.model.error_code, 0);
  const HeaderEntry& e = p.model.header[2];
  EXPECT_EQ(e.number3, 5000);
  EXPECT_EQ(e.byte1, 12);
  EXPECT_EQ(e.byte2, 11);
  EXPECT_EQ(e.byte6, 12);
  EXPECT_EQ(e.byte5, 13);
  EXPECT_EQ(e.word1, 1400);
  EXPECT_EQ(e.word2, -1500);
  EXPECT_EQ(e.byte3, 16);
  EXPECT_EQ(e.word3, 1700);
  EXPECT_EQ(e.word4, 1800);
  EXPECT_EQ(e.word5, 1900);
  EXPECT_EQ(e.byte4, 20);
  // The last three values are hours, minutes and seconds: 1 × 3600 + 2 × 60 + 3 = 3723.
  EXPECT_EQ(e.number4, 3723);
  EXPECT_EQ(e.text, "SAN BENEDETTO V.d.S");
  EXPECT_EQ(e.number2, 5350);  // value 6 not 0: 50 m more
}

TEST(TrainParser, FirstStationLosesValues5And6ButKeepsTheLongerArea) {
  // Unlike a later station, the first has bytes 5 and 6 cleared, yet its end still includes the 50
  // m for value 6: 2750 + 300 + 50 = 3100, so its cell is 61.
  test::Parsed p = run(kPlain, train(stazione(2750, 12, 600, 7, 1)));
  ASSERT_EQ(p.model.error_code, 0);
  const HeaderEntry& e = p.model.header[1];
  EXPECT_EQ(e.number2, 3100);
  EXPECT_EQ(e.byte5, 0);
  EXPECT_EQ(e.byte6, 0);
  EXPECT_EQ(p.model.cell(61).type, kStationCell);
}

TEST(TrainParser, StationCellIsWrittenOverAnOccupiedCell) {
  // A signal at 2950 takes cell 60, where the station at 2750 puts its cell.
  test::Parsed p = run(kPlain, train(segnale(2950) + stazione(2750, 12, 500, 0, 1)));
  ASSERT_EQ(p.model.error_code, 0);
  // The station placed after the signal overwrites the signal's cell, and word1 names the
  // station's entry, 1.
  EXPECT_EQ(p.model.cell(60).type, kStationCell);
  EXPECT_EQ(p.model.cell(60).word1, 1);
}

TEST(TrainParser, NameWithACommaIsCutAndTheRestReadAsTokens) {
  test::Parsed p = run(kPlain, train(stazione(2750, 12, 500, 0, 0, "CASA, sabbia, 77")));
  ASSERT_EQ(p.model.error_code, 0);
  // The comma ends the name, and the sabbia, 77 that follows is taken as a sand setting.
  EXPECT_EQ(p.model.header[1].text, "CASA");
  EXPECT_EQ(p.model.header[86].word1, 77);
}

// ---------------------------------------------------------------- tokens

struct TokenCase {
  const char* name;
  std::string body;
  // Expected sand in header[86].word1; 0 means the sabbia keyword was not taken.
  std::int16_t sand;
  std::uint8_t cell22;  // the type of the cell a signal at 1050 would take
};

void PrintTo(const TokenCase& c, std::ostream* os) { *os << c.name; }

class Tokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(Tokens, HyphensAndLetterCase) {
  const TokenCase& tc = GetParam();
  test::Parsed p = run(kPlain, train(tc.body));
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.header[86].word1, tc.sand);
  EXPECT_EQ(p.model.cell(22).type, tc.cell22);
}

// As the cases show, a field holding a hyphen is passed over, up to two hyphen fields in a row,
// and a third is examined as a keyword. Keywords match in any letter case and inside a longer
// field.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tokens,
    ::testing::Values(TokenCase{"hyphen_token_with_keyword_passed_over",
                                "segnale-1, 1050, 1, 5, 1, 0, 0, 0, 0, 0, 0, 0\r\n", 0, kEmptyCell},
                      TokenCase{"comment_skips_only_its_own_field", "- commento, sabbia, 5\r\n", 5, kEmptyCell},
                      TokenCase{"two_comments_then_a_keyword", "-a, -b, sabbia, 5\r\n", 5, kEmptyCell},
                      TokenCase{"second_hyphen_token_is_passed_over", "-a, -sabbia, 5\r\n", 0, kEmptyCell},
                      TokenCase{"third_token_is_taken_whatever_it_holds", "-a, -b, -sabbia, 5\r\n", 5, kEmptyCell},
                      TokenCase{"capitals", "SABBIA, 5\r\nSEGNALE, 1050, 1, 5, 1, 0, 0, 0, 0, 0, 0, 0\r\n", 5, kSignal},
                      TokenCase{"mixed_case", "Sabbia, 5\r\nSegnale, 1050, 1, 5, 1, 0, 0, 0, 0, 0, 0, 0\r\n", 5,
                                kSignal},
                      TokenCase{"keyword_inside_a_longer_token", "la sabbia del treno, 5\r\n", 5, kEmptyCell}),
    [](const auto& info) { return std::string(info.param.name); });

// "OroLogio, 1 2 3" gives word3 1 and word5 3. Velocita 50 gives 50 / 5 = 10, the slowdown at 5000
// starts on 101, and the abbattimento at 8000 takes cell 8000 / 50 = 160.
TEST(TrainParser, EveryKeywordIgnoresLetterCase) {
  test::Parsed p = run(kPlain,
                       "[GENERALE]\r\n"
                       "ADERENZA, 0, 90\r\n"
                       "Velocita, 0, 50\r\n"
                       "NUMERO VETTURE, 7\r\n"
                       "Percentuale Massa Frenata, 140\r\n"
                       "OroLogio, 1 2 3\r\n"
                       "STAZIONE, 2750, 12, 500, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0, A\r\n"
                       "RALLENTAMENTO, 5000, 30, 500, 0, 0, 0\r\n"
                       "Abbattimento, 8000, 180\r\n"
                       "[FINE]\r\n");
  const ScenarioModel& m = p.model;
  ASSERT_EQ(m.error_code, 0);
  EXPECT_EQ(m.header[84].number3, 7);
  EXPECT_EQ(m.header[84].number1, 140);
  EXPECT_EQ(m.header[86].word3, 1);
  EXPECT_EQ(m.header[86].word5, 3);
  EXPECT_EQ(m.cell(59).type, kStationCell);
  EXPECT_EQ(m.cell(101).type, kSlowdownStart);
  EXPECT_EQ(m.cell(160).type, kAbbattimento);
  EXPECT_EQ(m.cell(0).speed_limit, 10);
  EXPECT_EQ(m.cell(0).adhesion, 90);
}

TEST(TrainParser, SectionLineVelLimiteIsNotASpeedPoint) {
  // Were it read as one, "velocita" would be wanted as a number.
  test::Parsed p = run(kPlain, "[generale]\r\n[vel_limite]\r\nvelocita, 0, 100\r\n[fine]\r\n");
  EXPECT_EQ(p.model.error_code, 0);
  // Cell 0 gets 100 / 5 = 20, so the velocita line after the section line was read as the only
  // point.
  EXPECT_EQ(p.model.cell(0).speed_limit, 20);
}

TEST(TrainParser, ClockNumbersMaySeparateByBlanksOrCommas) {
  // The three clock numbers are read whether blanks, commas or both separate them.
  for (const char* clock : {"orologio,    19              9             40 \r\n", "orologio, 19, 9, 40\r\n",
                            "orologio,19,9,40\r\n", "orologio, 19 9, 40\r\n"}) {
    test::Parsed p = run(kPlain, train(clock));
    EXPECT_EQ(p.model.error_code, 0) << clock;
    EXPECT_EQ(p.model.header[86].word3, 19) << clock;
    EXPECT_EQ(p.model.header[86].word4, 9) << clock;
    EXPECT_EQ(p.model.header[86].word5, 40) << clock;
  }
}

TEST(TrainParser, ALaterSettingOverwritesAnEarlierOne) {
  // Each setting keeps only its last value.
  test::Parsed p = run(kPlain, train("numero vetture, 12\r\nnumero vetture, 5\r\nsabbia, 300\r\nsabbia, 10\r\n"
                                     "orologio, 19 9 40\r\norologio, 7 8 9\r\n"
                                     "percentuale massa frenata, 135\r\npercentuale massa frenata, 90\r\n"));
  ASSERT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.header[84].number3, 5);
  EXPECT_EQ(p.model.header[86].word1, 10);
  EXPECT_EQ(p.model.header[86].word3, 7);
  EXPECT_EQ(p.model.header[84].number1, 90);
}

// ------------------------------------------------------- start and end

TEST(TrainParser, WithoutGeneraleNothingIsReadButTheEndStepsRun) {
  const std::string body = "sabbia, 5\r\nvelocita, 0, 100\r\n" + segnale(1050) + stazione(2750, 12, 500) +
                           "[generale]";  // found last, it leaves nothing to read
  // Without a leading [generale] no line is taken. The sand stays 0, entry 1 stays empty, all U +
  // 1 cells stay empty, and the profiles are not completed.
  test::Parsed plain = run(kPlain, body);
  EXPECT_EQ(plain.model.error_code, 0);
  EXPECT_EQ(plain.model.header[86].word1, 0);
  EXPECT_EQ(plain.model.header[1], HeaderEntry{});
  EXPECT_EQ(count_type(plain.model, kEmptyCell), kPlainUpper + 1);
  EXPECT_EQ(plain.model.cell(0).speed_limit, 0);
  EXPECT_FALSE(train_file_left(plain));

  // The progressive check after the loop still runs.
  test::Parsed checked = run(kLineWithBadProgressive, body);
  EXPECT_EQ(checked.model.error_code, kProgressiveNotMultiple);
}

TEST(TrainParser, EmptyTrainFileRecordsNothing) {
  // An empty text is a train file that holds nothing. Unlike a missing file, which gives code 25,
  // it gives no fault.
  test::Parsed p = run(kPlain, "");
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_FALSE(train_file_left(p));
}

TEST(TrainParser, CompleteLineAtTheVeryEndIsKept) {
  const std::string station = "stazione, 2750, 12, 500, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0, ULTIMA";
  // The last line is taken whether or not it ends in CRLF.
  for (const std::string& tail : {station, station + "\r\n"}) {
    test::Parsed p = run(kPlain, "[generale]\r\n" + tail);
    EXPECT_EQ(p.model.error_code, 0);
    EXPECT_EQ(p.model.header[1].text, "ULTIMA");
    EXPECT_EQ(p.model.cell(59).type, kStationCell);
  }
}

TEST(TrainParser, KeywordAsTheLastFieldIsIgnored) {
  // A keyword with no values after it, at the end of the file, changes nothing and gives no fault,
  // so the earlier sand 5 stays.
  for (const char* tail : {"sabbia", "sabbia\r\n", "segnale", "stazione\r\n"}) {
    test::Parsed p = run(kPlain, std::string("[generale]\r\nsabbia, 5\r\n") + tail);
    EXPECT_EQ(p.model.error_code, 0) << tail;
    EXPECT_EQ(p.model.header[86].word1, 5) << tail;
  }
}

// -------------------------------------------------------------- profiles

TEST(TrainParser, ProfilesStartAtZeroWhateverTheLineLeft) {
  // The line's boards and mountains carry speeds and stripes of their own;
  // none of them leaks into the train's profiles.
  const std::string line =
      "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n"
      "montagna, 2000, 3000, 1\r\n"
      "indicatori_vmax, 4000, 105, 115, 120, 3, 100, 100, 100, 2\r\n[fine]\r\n";
  test::Parsed p = run(line, "[generale]\r\nvelocita, 500, 100\r\naderenza, 500, 90\r\n[fine]\r\n");
  ASSERT_EQ(p.model.error_code, 0);
  // The points at 500 start on cell 10, so cells 0 to 9 keep 0, whatever the line laid on the
  // track.
  for (int i = 0; i <= 9; ++i) {
    EXPECT_EQ(p.model.cell(i).speed_limit, 0) << "cell " << i;
    EXPECT_EQ(p.model.cell(i).adhesion, 0) << "cell " << i;
  }
  // Speed 100 / 5 = 20 and adhesion 90 run from cell 10 up to U - 3.
  EXPECT_EQ(p.model.cell(10).speed_limit, 20);
  EXPECT_EQ(p.model.cell(10).adhesion, 90);
  EXPECT_EQ(p.model.cell(kPlainUpper - 3).speed_limit, 20);
  EXPECT_EQ(p.model.cell(kPlainUpper - 3).adhesion, 90);
}

TEST(TrainParser, SpeedFill) {
  // (0, 30), (900, 120), then (900, 60): the repeated position still gives
  // 120 to one more cell; speeds are rounded to the nearest 5 km/h step.
  test::Parsed p = run(kPlain,
                       "[generale]\r\nvelocita, 0, 30\r\nvelocita, 900, 120\r\nvelocita, 900, 60\r\n"
                       "velocita, 1500, 62\r\nvelocita, 2000, 67\r\nvelocita, 2500, 0\r\n[fine]\r\n");
  const ScenarioModel& m = p.model;
  ASSERT_EQ(m.error_code, 0);
  // (0, 30) fills cells 0 to 17, up to the cell before 900 / 50 = 18.
  EXPECT_EQ(m.cell(17).speed_limit, 6);
  EXPECT_EQ(m.cell(18).speed_limit, 24);
  // (900, 60) fills from cell 19, after the one cell given to 120, up to cell 29, the one before
  // 1500 / 50 = 30.
  EXPECT_EQ(m.cell(19).speed_limit, 12);
  EXPECT_EQ(m.cell(29).speed_limit, 12);
  EXPECT_EQ(m.cell(30).speed_limit, 12);  // 62 / 5 = 12.4
  EXPECT_EQ(m.cell(40).speed_limit, 13);  // 67 / 5 = 13.4
  EXPECT_EQ(m.cell(50).speed_limit, 0);
}

TEST(TrainParser, SpeedFillStopsAtTheLastCellWhereAdhesionWouldFail) {
  std::string body;
  for (int i = 0; i < 5; ++i) body += "velocita, 16900, 100\r\n";
  test::Parsed p = run(kPlain, train(body));
  ASSERT_EQ(p.model.error_code, 0);
  // Cells 336 to 340 all carry 20, including U - 2 to U, which the completion leaves at 0
  // elsewhere.
  for (int i = 336; i <= kPlainUpper; ++i) EXPECT_EQ(p.model.cell(i).speed_limit, 20) << "cell " << i;
}

TEST(TrainParser, NegativeProfilePositionsWriteNothing) {
  test::Parsed p = run(kPlain,
                       "[generale]\r\nvelocita, -500, 50\r\naderenza, -500, 90\r\n"
                       "velocita, 100, 100\r\naderenza, 100, 100\r\n[fine]\r\n");
  ASSERT_EQ(p.model.error_code, 0);
  // This text has no point at 0, yet the -500 values still reach cells 0 and 1. The fill runs from
  // cell 0 to the cell before the next point's, 100 / 50 = 2.
  EXPECT_EQ(p.model.cell(0).speed_limit, 10);
  EXPECT_EQ(p.model.cell(1).adhesion, 90);
  EXPECT_EQ(p.model.cell(2).speed_limit, 20);
}

TEST(TrainParser, AdhesionKeepsItsLow8Bits) {
  test::Parsed p = run(kPlain, "[generale]\r\naderenza, 0, 300\r\n[fine]\r\n");
  ASSERT_EQ(p.model.error_code, 0);
  // 300 is stored as its low byte, 44, and gives no fault.
  EXPECT_EQ(p.model.cell(0).adhesion, 300 - 256);
}

// ------------------------------------------ mountain markers and boards

struct MarkerCase {
  const char* name;
  std::string line_body;
  std::string train_body;
  int code;
  // The cell checked afterwards and the type it must hold.
  int cell;
  std::uint8_t type;
};

void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }

class MarkerOrBoard : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(MarkerOrBoard, UnderAPlacement) {
  const MarkerCase& tc = GetParam();
  const std::string line =
      "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n" + tc.line_body + "[fine]\r\n";
  test::Parsed p = run(line, train(tc.train_body));
  EXPECT_EQ(p.model.error_code, tc.code);
  if (tc.code != 0) {
    // Only a refused placement records the signal's position, 1050.
    EXPECT_EQ(p.model.error_position, 1050);
  }
  EXPECT_EQ(p.model.cell(tc.cell).type, tc.type);
}

// A span from 1000 with markers lays its first marker on cell 23 (its fourth cell).
const std::string kMountain = "montagna, 1000, 3000, 11\r\n";

// A signal at 1100, a slowdown at 1100 and an abbattimento at 1150 all fall on cell 23 and replace
// the marker without a fault. A signal at 1050 on a board's cell 22 is refused with
// kSignalOccupied, and the board stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkerOrBoard,
    ::testing::Values(MarkerCase{"marker_under_nothing", kMountain, "", 0, 23, kMountainMarker},
                      MarkerCase{"signal_on_marker", kMountain, segnale(1100), 0, 23, kSignal},
                      MarkerCase{"slowdown_on_marker", kMountain, rallentamento(1100, 500), 0, 23, kSlowdownStart},
                      MarkerCase{"abbattimento_on_marker", kMountain, "abbattimento, 1150, 180\r\n", 0, 23,
                                 kAbbattimento},
                      MarkerCase{"signal_on_speed_board", "indicatori_vmax, 1050, 100, 100, 100, 0, , , , 0\r\n",
                                 segnale(1050), kSignalOccupied, 22, kSpeedBoard},
                      MarkerCase{"signal_on_indication_board", "cartello_indicatore, 1050, (GALLERIA)\r\n",
                                 segnale(1050), kSignalOccupied, 22, kIndicationBoard}),
    [](const auto& info) { return std::string(info.param.name); });

// ----------------------------------------------------------- abbattimento

struct AbbattimentoCase {
  std::int32_t position;
  std::int32_t value;
  int cell;
  std::uint8_t type;
  // The expected word1 is the value kept to 16 bits: 70000 gives 70000 - 65536 = 4464, and 65536
  // gives 0.
  std::int16_t word1;
};

void PrintTo(const AbbattimentoCase& c, std::ostream* os) { *os << c.position << ", " << c.value; }

class Abbattimento : public ::testing::TestWithParam<AbbattimentoCase> {};

TEST_P(Abbattimento, TakesTheCellOfItsPosition) {
  const AbbattimentoCase& tc = GetParam();
  test::Parsed p = run(kPlain, train("abbattimento, " + num(tc.position) + ", " + num(tc.value) + "\r\n"));
  ASSERT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.cell(tc.cell).type, tc.type);
  EXPECT_EQ(p.model.cell(tc.cell).word1, tc.word1);
  // Every other cell stays empty, so exactly one cell changed.
  EXPECT_EQ(count_type(p.model, kEmptyCell), kPlainUpper);
}

// As these cases show, the cell is position / 50 with halves rounded to the even neighbour: 1025
// gives 20.5, so 20; 1075 gives 21.5, so 22; -25 gives -0.5, so 0. A value of 0 or below gives
// kAbbattimentoNoValue with word1 0.
INSTANTIATE_TEST_SUITE_P(Cases, Abbattimento,
                         ::testing::Values(AbbattimentoCase{1000, 180, 20, kAbbattimento, 180},
                                           AbbattimentoCase{1025, 180, 20, kAbbattimento, 180},  // 20.5
                                           AbbattimentoCase{1075, 180, 22, kAbbattimento, 180},  // 21.5
                                           AbbattimentoCase{1000, 70000, 20, kAbbattimento, 70000 - 65536},
                                           AbbattimentoCase{1000, 65536, 20, kAbbattimento, 0},
                                           AbbattimentoCase{1000, 1, 20, kAbbattimento, 1},
                                           AbbattimentoCase{1000, 0, 20, kAbbattimentoNoValue, 0},
                                           AbbattimentoCase{1000, -5, 20, kAbbattimentoNoValue, 0},
                                           AbbattimentoCase{-25, 5, 0, kAbbattimento, 5},
                                           AbbattimentoCase{16900, 5, 338, kAbbattimento, 5}));

}  // namespace
}  // namespace sb
