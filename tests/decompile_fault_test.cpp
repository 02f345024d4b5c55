// Scenarios compiled with a recorded fault of every kind: each fixture is
// checked to record its code, and its three files must decompile to texts that
// compile back to the same bytes (which often means stopping the parse at the
// same point).

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "model/error_catalogue.h"
#include "tests/decompile_support.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using test::kTestId;

// Gives the line's general section with a 10000 m route and appends `extra` after the length, so a
// case can add a second length, a repetition or an unreadable value that the parser meets once the
// first length is read. It does not close the text: callers append the rest and "[fine]".
std::string general(const std::string& extra = "") { return "[generale]\r\nlunghezza percorso, 10000\r\n" + extra; }

/// A line of 10000 m (U = 340) with a board, a mountain span and a curve.
std::string line_with(const std::string& body = "", const std::string& general_extra = "") {
  // `general_extra` stays in the general section, while `body` is read after the curve at 2000 m,
  // the gradients, the mountain span from 5000 to 6000 m and the board at 7000 m. A body line at
  // one of those places therefore meets a cell already taken, as the second board at 7000 m does.
  return general(general_extra) +
         "[curve]\r\ncurvad3, 2000, 400\r\n[pendenze]\r\npendenza, 0, 2\r\npendenza, 4000, -3\r\n"
         "[montagne]\r\nmontagna, 5000, 6000, 12\r\n[cartelli]\r\nindicatori_vmax, 7000, 100, 110, 120, 0, , , , "
         "0\r\n" +
         body + "[fine]\r\n";
}

std::string train_with(const std::string& body) {
  // Every train shares these eight lines. `body` follows them, so its signals, stations and
  // slowdowns are parsed after the speeds and before "[fine]".
  return "[generale]\r\nnumero vetture, 8\r\nsabbia, 100\r\naderenza, 0, 90\r\nvelocita, 0, 100\r\n"
         "velocita, 3000, 120\r\n" +
         body + "[fine]\r\n";
}

// A signal at 2500 m that many slowdown cases are placed against. A slowdown starting at 2500 m
// meets it at its start, and one at 2000 m with length 500 meets it at its end.
const std::string kSignal = "segnale, 2500, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\n";
using test::kStationAt3000;

// Gives `count` indication boards 50 m apart from 100 m, named T0, T1 and so on. With 82 boards
// the last stands at 100 + 50 * 81 = 4150 m. The cases use 82 boards alone, or 78 to 81 boards
// with stations, to reach the table limits.
std::string boards(int count) {
  std::string out;
  for (int i = 0; i < count; ++i)
    out += "cartello_indicatore, " + std::to_string(100 + 50 * i) + ", T" + std::to_string(i) + "\r\n";
  return out;
}

/// A train whose `count` stations, 1000 m apart from 3000 m, follow a signal
/// and come before a slowdown.
std::string stations_after_a_signal(int count) {
  // The signal at 2250 m comes before the first station at 3000 m. Each station then takes its
  // slot after it, so the signal stays ahead of the last one.
  std::string body = "segnale, 2250, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\n";
  for (int i = 0; i < count; ++i) {
    // Station i stands at 3000 + 1000 * i m and is named S(i + 1). With 79 stations the last is at
    // 81000 m, inside the 85000 m route that case uses.
    body += "stazione, " + std::to_string(3000 + 1000 * i) + ", 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, S" +
            std::to_string(i + 1) + "\r\n";
  }
  // The slowdown at 84000 m follows every station, so a parse that ends at the last station never
  // reads it.
  return train_with(body + "rallentamento, 84000, 30, 500, 0, 0, 0\r\n");
}

// One scenario that must compile with error `code`. `name` becomes the test's name through the
// instantiation below, so it may hold only letters, digits and underscores.
struct FaultCase {
  const char* name;
  std::string line;
  std::string train;
  int code;
};

// Lets gtest name a failing case by `name` alone instead of printing its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

const FaultCase kFaultCases[] = {
    {"second_length_refused", general("sfondo uno, 3\r\nlunghezza percorso, 2000000\r\n") + "[fine]\r\n",
     train_with(""), kLineTooLong},
    {"repetition_start", general("ripetizione segnali 4 codici, 1025, 2000\r\n") + "[fine]\r\n", train_with(""),
     kRepetitionStartNotMultiple},
    {"repetition_end_after_a_good_one",
     general("ripetizione segnali 9 codici, 0, 500\r\nripetizione segnali 4 codici, 1000, 2025\r\n") + "[fine]\r\n",
     train_with(""), kRepetitionEndNotMultiple},
    {"repetition_without_digit_keeps_the_count",
     general("ripetizione segnali 4 codici, 0, 500\r\nripetizione segnali codici, 1000, 0\r\n") + "[fine]\r\n",
     train_with(""), kRepetitionWithoutCodes},
    {"general_section_unreadable", general("sfondo uno, 4\r\nsfondo due, x\r\n") + "[fine]\r\n", train_with(""),
     kRunTimeFailure},
    {"progressive_not_multiple", line_with("", "progressiva chilometrica uno, 1030, 20, 1\r\n"), train_with(kSignal),
     kProgressiveNotMultiple},
    {"indication_board_occupied", line_with("cartello_indicatore, 7000, X\r\n"), train_with(kSignal),
     kIndicationBoardOccupied},
    {"speed_board_occupied", line_with("indicatori_vmax, 7000, 50, 50, 50, 0, , , , 0\r\n"), train_with(""),
     kSpeedBoardOccupied},
    {"too_many_boards", line_with(boards(82)), train_with(""), kTooManyBoards},
    {"curve_without_class", line_with("curvad, 8000, 100\r\n"), train_with(""), kCurveWithoutClass},
    {"curve_beyond_route", line_with("curvas2, 16900, 200\r\n"), train_with(""), kCurveBeyondRoute},
    {"mountain_out_of_bounds", line_with("montagna, 8000, 30000, 1\r\n"), train_with(""), kMountainOutOfBounds},
    {"body_unreadable", line_with("pendenza, 8000, 200\r\n"), train_with(kSignal), kRunTimeFailure},
    {"line_beyond_track_stops_the_train_at_its_first_signal", line_with("pendenza, 20000, 1\r\n"),
     train_with(kStationAt3000 + kSignal + "segnale, 5000, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\n"), kBeyondTrack},
    {"signal_occupied", line_with(), train_with(kSignal + kSignal), kSignalOccupied},
    {"signal_too_close", line_with(), train_with(kSignal + "segnale, 100, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\n"),
     kSignalTooCloseToStart},
    {"slowdown_warning_occupied", line_with(), train_with(kSignal + "rallentamento, 3700, 30, 500, 0, 0, 0\r\n"),
     kSlowdownWarningOccupied},
    {"slowdown_start_occupied", line_with(), train_with(kSignal + "rallentamento, 2500, 30, 500, 0, 0, 0\r\n"),
     kSlowdownStartOccupied},
    {"slowdown_end_occupied", line_with(), train_with(kSignal + "rallentamento, 2000, 30, 500, 0, 0, 0\r\n"),
     kSlowdownEndOccupied},
    {"slowdown_approach_occupied", line_with(),
     train_with("segnale, 1700, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\nrallentamento, 3000, 30, 500, 2, 1, 7\r\n"),
     kSlowdownApproachOccupied},
    {"slowdown_end_outside", line_with(), train_with(kSignal + "rallentamento, 3000, 30, 50000, 0, 0, 0\r\n"),
     kSlowdownEndOutsideTrack},
    {"abbattimento_occupied", line_with(), train_with(kSignal + "abbattimento, 2550, 90\r\n"), kAbbattimentoOccupied},
    {"station_position_not_multiple", line_with(),
     train_with(kStationAt3000 + "stazione, 6025, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, X\r\n"),
     kStationPositionNotMultiple},
    {"station_length_not_multiple", line_with(),
     train_with(kStationAt3000 + "stazione, 6000, 12, 450, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, X\r\n"),
     kStationLengthNotMultiple},
    {"station_table_full", line_with(boards(78)), train_with(kStationAt3000 + kSignal), kStationTableFull},
    // The 79th station takes the table's last slot and ends the parse: the
    // signal before the stations must stay before the last one.
    {"station_in_the_last_slot_after_a_signal", "[generale]\r\nlunghezza percorso, 85000\r\n[fine]\r\n",
     stations_after_a_signal(79), kStationTableFull},
    // With 80 or 81 boards the first station still takes entry 1, over the
    // text of the board there, whose cell keeps naming entry 1.
    {"first_station_over_the_80th_board", line_with(boards(80)),
     train_with("stazione, 6000, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, PROVA\r\n" + kSignal),
     kStationTableFull},
    {"first_station_over_the_81st_board_its_cell_on_another_board", line_with(boards(81)),
     train_with(kStationAt3000 + kSignal), kStationTableFull},
    {"first_station_cell_over_the_board_of_entry_1", line_with(boards(80)),
     train_with("stazione, 3950, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, PROVA\r\n"), kStationTableFull},
    {"stations_too_close", line_with(),
     train_with(kStationAt3000 + "stazione, 3500, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, X\r\n"), kStationsTooClose},
    {"station_cell_too_low", line_with(),
     train_with(kSignal + "stazione, 0, 12, 200, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, X\r\n"), kStationCellTooLow},
    {"station_beyond_track", line_with(),
     train_with(kStationAt3000 + "stazione, 16200, 8, 2000, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, X\r\n"),
     kStationBeyondTrack},
    {"station_position_beyond_track_leaves_the_loop", line_with(),
     train_with(kStationAt3000 + "stazione, 30000, 12, 400\r\n"), kBeyondTrack},
    {"station_value_too_large", line_with(),
     train_with(kStationAt3000 + "stazione, 6000, 12, 400, 1, 2, 300, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, X\r\n"), kRunTimeFailure},
    {"station_time_unreadable", line_with(),
     train_with(kStationAt3000 + "stazione, 6000, 4, 400, 1, 2, 3, 1, 1, 0, 4, 1, 1, 9, x\r\n"), kRunTimeFailure},
    {"train_value_too_large", line_with(), train_with(kSignal + "sabbia, 40000\r\n"), kRunTimeFailure},
    {"approach_group_blocked", line_with(),
     train_with("abbattimento, 2200, 100\r\nabbattimento, 2250, 100\r\nabbattimento, 2300, 100\r\n"
                "rallentamento, 2500, 120, 500, 0, 0, 0\r\n"),
     kApproachGroupBlocked},
    {"warning_look_back_blocked", line_with(),
     train_with("segnale, 1450, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\nsegnale, 1400, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\n"
                "segnale, 1350, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\n"
                "rallentamento, 3000, 120, 500, 0, 0, 0\r\n"),
     kWarningLookBackBlocked},
};

class DecompileFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(DecompileFault, RecordedFaultRoundTrips) {
  const FaultCase& c = GetParam();
  const auto files = test::compile_files(c.line, c.train, kTestId);
  ASSERT_TRUE(files.has_value());
  // Checking the recorded code first means a passing round trip cannot come from a fixture that
  // compiled cleanly or faulted for another reason.
  ASSERT_EQ(files->error_code, c.code) << "the fixture does not record the fault it is named after";
  const Decompilation d = test::decompile(*files, kTestId);
  EXPECT_EQ(test::round_trip_fault(*files, d, kTestId), "");
}

// The suite is named by each case's `name` rather than by its index.
INSTANTIATE_TEST_SUITE_P(Faults, DecompileFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stopped parse must be stopped again: a line half that ended in its body
// leaves the route plan unfinished and the train unread.
TEST(DecompileFault, ALineStoppedInItsBodyIsStoppedAgainAndItsTrainIsNotRead) {
  // "curvad" carries no class digit, so the line half stops in its body, after the sections that
  // come before it.
  const auto files = test::compile_files(line_with("curvad, 8000, 100\r\n"), train_with(kSignal), kTestId);
  ASSERT_TRUE(files.has_value());
  const Decompilation d = test::decompile(*files, kTestId);
  ASSERT_TRUE(d.ok()) << d.refusal;
  const auto again = test::compile_files(d.scenario->line_description, d.scenario->train_description, kTestId);
  ASSERT_TRUE(again.has_value());
  EXPECT_NE(again->error_code, 0);
  const auto& unknown = d.scenario->unknown;
  // The unknown values must say that the train was never read and that the cause of the stop is
  // not known from the files.
  EXPECT_NE(std::find(unknown.begin(), unknown.end(), UnknownValue::kTrainNotRead), unknown.end());
  EXPECT_NE(std::find(unknown.begin(), unknown.end(), UnknownValue::kStopCause), unknown.end());
}

}  // namespace
}  // namespace sb

namespace sb {
namespace {

// A curve line whose drawing passes grid metre 1000000 ends the parse there;
// only the longest lines reach it.
TEST(DecompileFault, ARoutePlanOverrunEndsTheParseAgain) {
  // The first curve, starting at 999000 m and 1000 m long, ends at grid metre 1000000. The second
  // begins there with length 0. Both lie inside the 1000000 m route.
  for (const char* curve : {"curvad1, 999000, 1000", "curvas4, 1000000, 0"}) {
    // Tags each failure with the curve line that produced it.
    SCOPED_TRACE(curve);
    const std::string line = "[generale]\r\nlunghezza percorso, 1000000\r\n[curve]\r\ncurvad2, 5000, 300\r\n" +
                             std::string(curve) + "\r\n[pendenze]\r\npendenza, 0, 3\r\n[fine]\r\n";
    const auto files = test::compile_files(line, train_with(kSignal), kTestId);
    ASSERT_TRUE(files.has_value());
    // The overrun is recorded under kCurveWithoutClass even though both curves carry a class
    // digit.
    ASSERT_EQ(files->error_code, kCurveWithoutClass);
    const Decompilation d = test::decompile(*files, kTestId);
    EXPECT_EQ(test::round_trip_fault(*files, d, kTestId), "");
  }
}

}  // namespace
}  // namespace sb
