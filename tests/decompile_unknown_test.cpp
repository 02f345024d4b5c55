// The kinds of values the decompiler had to choose, per scenario: each kind is
// named when the files leave it open, and only then.

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/decompile_support.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using test::kTestId;

struct UnknownCase {
  const char* name;
  std::string line_body;  ///< between [corpo] and [fine] of a 10000 m line
  std::string train;      ///< train lines after the profiles
  UnknownValue kind;
  bool named;
};

void PrintTo(const UnknownCase& c, std::ostream* os) { *os << c.name; }

std::string signal_with(int sx, int tempo) {
  // sx 2 takes its group from dx: 1 here; other sx from the three code digits.
  return "segnale, 3000, " + std::to_string(sx) + ", 4, 1, 3, 0, 1, 1, 0, 0, " + std::to_string(tempo) + "\r\n";
}

const UnknownCase kUnknownCases[] = {
    // A stored time of 101 may have been any of 1 to 101; above it the time is exact.
    {"time_raised_from_50", "", signal_with(2, 50), UnknownValue::kSignalTime, true},
    {"time_101_as_written", "", signal_with(2, 101), UnknownValue::kSignalTime, true},
    {"time_102_is_exact", "", signal_with(2, 102), UnknownValue::kSignalTime, false},
    {"time_215_is_exact", "", signal_with(2, 215), UnknownValue::kSignalTime, false},
    {"time_not_stored_without_sx_2", "", signal_with(1, 0), UnknownValue::kSignalTime, true},
    {"no_signal_no_time", "", "", UnknownValue::kSignalTime, false},
    // Every placed object is written where its cell begins.
    {"only_abbattimento_points", "", "abbattimento, 6020, 70\r\n", UnknownValue::kPositionInCell, true},
    {"only_a_point_without_value", "", "abbattimento, 6020, -3\r\n", UnknownValue::kPositionInCell, true},
    {"only_a_signal", "", signal_with(2, 215), UnknownValue::kPositionInCell, true},
    {"only_a_slowdown", "", "rallentamento, 5000, 30, 500, 0, 0, 0\r\n", UnknownValue::kPositionInCell, true},
    {"only_a_speed_board", "indicatori_vmax, 7010, 100, 110, 120, 0, , , , 0\r\n", "", UnknownValue::kPositionInCell,
     true},
    {"only_an_indication_board", "cartello_indicatore, 5010, (PONTE)\r\n", "", UnknownValue::kPositionInCell, true},
    {"nothing_placed", "", "", UnknownValue::kPositionInCell, false},
    // The station's cell (21: its area ends at 1100 m) took the slowdown's first cell.
    {"slowdown_start_under_a_station", "",
     "rallentamento, 1000, 40, 600, 3, 0, 2\r\nstazione, 850, 12, 500, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, P\r\n",
     UnknownValue::kUnderStation, true},
    {"slowdown_clear_of_the_station", "",
     "rallentamento, 5000, 40, 600, 3, 0, 2\r\nstazione, 850, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, P\r\n",
     UnknownValue::kUnderStation, false},
};

class DecompileUnknown : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(DecompileUnknown, NamesTheKindExactlyWhenTheFilesLeaveItOpen) {
  const UnknownCase& c = GetParam();
  const std::string line = "[generale]\r\nlunghezza percorso, 10000\r\n[corpo]\r\n" + c.line_body + "[fine]\r\n";
  const std::string train = "[generale]\r\naderenza, 0, 90\r\nvelocita, 0, 100\r\n" + c.train + "[fine]\r\n";
  const auto files = test::compile_files(line, train, kTestId);
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->error_code, 0) << "the fixture should compile without a fault";
  const Decompilation d = test::decompile(*files, kTestId);
  ASSERT_EQ(test::round_trip_fault(*files, d, kTestId), "");
  const std::vector<UnknownValue>& kinds = d.scenario->unknown;
  const bool named = std::find(kinds.begin(), kinds.end(), c.kind) != kinds.end();
  EXPECT_EQ(named, c.named) << describe(c.kind);
  // What the list holds, the preambles say.
  const std::string said(describe(c.kind));
  EXPECT_EQ(d.scenario->train_description.find(said) != std::string::npos, c.named);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecompileUnknown, ::testing::ValuesIn(kUnknownCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sb
