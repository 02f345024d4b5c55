// The recovered build of the check: the scenario with every faulty element
// left out, as the preview draws it and the editor's hover describes it,
// never the build cut at the first fault; and the list of what was left out.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/check_scenario.h"
#include "analysis/scenario_elements.h"
#include "compiler/compile_step.h"
#include "tests/test_support.h"

namespace sb {
namespace {

constexpr const char* kEmbeddedLineFile = "Firenze_Bologna_linea.txt";
constexpr const char* kEmbeddedTrainFile = "Firenze_Bologna_1536-.txt";

using test::replaced;

/// The line of VAIANO (train line 30) at 26220 m, not a multiple of 50: error 8.
const std::string kVaiano = "stazione,   26200, 12,";
const std::string kVaianoOff = "stazione,   26220, 12,";
/// Train line 44, the signal at 2250 m.
const std::string kSignal2250 = "segnale,    2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0\r\n";
/// The maximum-speed board at 3300 m, line file line 162.
const std::string kBoard3300 = "indicatori_vmax,  3300,";

CheckResult check_texts(const std::string& line, const std::string& train, bool route_plan = false) {
  CheckRequest request{embedded_identity(), line, train, kEmbeddedLineFile, kEmbeddedTrainFile, kDefaultMaxFaults};
  request.route_plan = route_plan;
  return check_scenario(request);
}

int signals_in(const ScenarioModel& m) {
  return static_cast<int>(
      std::count_if(m.track.begin(), m.track.end(), [](const TrackCell& c) { return c.type == kSignal; }));
}

int stations_in(const ScenarioModel& m) {
  if (!m.has_track()) return 0;
  return static_cast<int>(read_station_elements(m.header, static_cast<std::int64_t>(m.track.size()) - 1).size());
}

struct Counts {
  int signals = 0;
  int stations = 0;
};

Counts counts_of(const ScenarioModel& m) { return {signals_in(m), stations_in(m)}; }

const Counts& clean_counts() {
  static const Counts counts =
      counts_of(check_texts(test::embedded_line_text(), test::embedded_train_text()).recovered.model);
  return counts;
}

TEST(RecoveredBuild, TheEmbeddedScenarioIsItsOwnRecoveredBuild) {
  const CheckResult r = check_texts(test::embedded_line_text(), test::embedded_train_text());
  EXPECT_TRUE(r.recovered.clean);
  EXPECT_TRUE(r.recovered.left_out.empty());
  EXPECT_EQ(r.recovered.model.track, r.model.track);
  EXPECT_EQ(clean_counts().stations, 16);
  EXPECT_EQ(clean_counts().signals, 45);
}

TEST(RecoveredBuild, AStationOffTheGridIsLeftOutAndEverythingAfterItIsBuilt) {
  const CheckResult r =
      check_texts(test::embedded_line_text(), replaced(test::embedded_train_text(), kVaiano, kVaianoOff));
  // The first build stops at train line 30: no signal and only the stations before it.
  EXPECT_EQ(r.model.error_code, 8);
  EXPECT_EQ(signals_in(r.model), 0);
  EXPECT_LT(stations_in(r.model), 8);
  // The recovered build lacks that one station only.
  EXPECT_TRUE(r.recovered.clean);
  EXPECT_EQ(signals_in(r.recovered.model), clean_counts().signals);
  EXPECT_EQ(stations_in(r.recovered.model), clean_counts().stations - 1);
  ASSERT_EQ(r.recovered.left_out.size(), 1u);
  const LeftOutLines& out = r.recovered.left_out[0];
  EXPECT_EQ(out.file, DescriptionFile::kTrain);
  EXPECT_EQ(out.first_line, 30);
  EXPECT_EQ(out.last_line, 30);
  EXPECT_EQ(out.code, "8");
  EXPECT_EQ(out.position_m, 26220);
  EXPECT_EQ(left_out_label(out), "train line 30 left out: error 8");
  EXPECT_EQ(left_out_at(r.recovered, DescriptionFile::kTrain, 30), &out);
  EXPECT_EQ(left_out_at(r.recovered, DescriptionFile::kTrain, 31), nullptr);
  EXPECT_EQ(left_out_at(r.recovered, DescriptionFile::kLine, 30), nullptr);
}

struct LeftOutCase {
  const char* name;
  std::string (*line)();  ///< made when the case runs, not when the list is
  std::string (*train)();
  std::vector<std::pair<DescriptionFile, int>> left_out;  ///< file and first line, in the order found
  std::vector<std::string> codes;
  int signals_lost = 0;
  int stations_lost = 0;
};

void PrintTo(const LeftOutCase& c, std::ostream* out) { *out << c.name; }

class RecoveredBuildCases : public ::testing::TestWithParam<LeftOutCase> {};

TEST_P(RecoveredBuildCases, LeavesOutTheFaultyLinesOnly) {
  const LeftOutCase& c = GetParam();
  const CheckResult r = check_texts(c.line(), c.train());
  ASSERT_EQ(r.recovered.left_out.size(), c.left_out.size());
  for (std::size_t i = 0; i < c.left_out.size(); ++i) {
    EXPECT_EQ(r.recovered.left_out[i].file, c.left_out[i].first) << i;
    EXPECT_EQ(r.recovered.left_out[i].first_line, c.left_out[i].second) << i;
    EXPECT_EQ(r.recovered.left_out[i].code, c.codes[i]) << i;
  }
  EXPECT_TRUE(r.recovered.clean);
  EXPECT_EQ(signals_in(r.recovered.model), clean_counts().signals - c.signals_lost);
  EXPECT_EQ(stations_in(r.recovered.model), clean_counts().stations - c.stations_lost);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecoveredBuildCases,
    ::testing::Values(
        // A signal written twice: the copy (line 45) is left out, every signal stays.
        LeftOutCase{"signal_twice",
                    test::embedded_line_text,
                    [] { return replaced(test::embedded_train_text(), kSignal2250, kSignal2250 + kSignal2250); },
                    {{DescriptionFile::kTrain, 45}},
                    {"16"},
                    0,
                    0},
        // A board of the line file on the cell of a signal: the signal's line is the one at fault.
        LeftOutCase{"board_on_a_signal",
                    [] { return replaced(test::embedded_line_text(), kBoard3300, "indicatori_vmax,  2250,"); },
                    test::embedded_train_text,
                    {{DescriptionFile::kTrain, 44}},
                    {"16"},
                    1,
                    0},
        // Faults in both files, found in build order: the line file's first.
        LeftOutCase{"both_files",
                    [] { return replaced(test::embedded_line_text(), "[fine]", "curvad9, 90000, 100\r\n[fine]"); },
                    [] { return replaced(test::embedded_train_text(), kVaiano, kVaianoOff); },
                    {{DescriptionFile::kLine, 188}, {DescriptionFile::kTrain, 30}},
                    {"103", "8"},
                    0,
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecoveredBuild, ALineLengthThatCannotBeReadLeavesNoTrackAndNothingLeftOut) {
  const CheckResult r =
      check_texts(replaced(test::embedded_line_text(), "lunghezza percorso,    97000", "lunghezza percorso,    97OOO"),
                  test::embedded_train_text());
  EXPECT_FALSE(r.recovered.model.has_track());
  EXPECT_FALSE(r.recovered.clean);
  EXPECT_TRUE(r.recovered.left_out.empty());
  EXPECT_FALSE(r.nothing_further.empty());
}

TEST(RecoveredBuild, DrawsTheRoutePlanWhenAsked) {
  const std::string train = replaced(test::embedded_train_text(), kVaiano, kVaianoOff);
  const CheckResult with = check_texts(test::embedded_line_text(), train, true);
  const CheckResult clean = check_texts(test::embedded_line_text(), test::embedded_train_text(), true);
  ASSERT_GT(clean.recovered.model.grid.points(), 97000u);
  EXPECT_EQ(with.recovered.model.grid.x, clean.recovered.model.grid.x);
  EXPECT_EQ(with.recovered.model.grid.y, clean.recovered.model.grid.y);
  EXPECT_EQ(check_texts(test::embedded_line_text(), train, false).recovered.model.grid.points(), 0u);
  // A fault of the line file too: the plan is drawn again without its line.
  const std::string line = replaced(test::embedded_line_text(), "curvas2,  1000,  400", "curvas2,  1000,  4OO");
  const CheckResult both = check_texts(line, train, true);
  ASSERT_EQ(both.recovered.left_out.size(), 2u);
  EXPECT_FALSE(both.model.grid.x == clean.recovered.model.grid.x) << "the first build stops at the curve";
  EXPECT_EQ(both.recovered.model.grid.points(), clean.recovered.model.grid.points());
  EXPECT_FALSE(both.recovered.model.grid.x == clean.recovered.model.grid.x) << "the plan lacks the curve left out";
  const CheckResult curve_only = check_texts(line, test::embedded_train_text(), true);
  EXPECT_EQ(both.recovered.model.grid.x, curve_only.recovered.model.grid.x);
  EXPECT_EQ(both.recovered.model.grid.y, curve_only.recovered.model.grid.y);
}

// Two faults of the line file: the build between them, whose line text
// changes again, draws no plan; the last build's is that of the line without
// both, bit for bit.
TEST(RecoveredBuild, TwoFaultsOfTheLineFileGiveThePlanOfTheLineWithoutBoth) {
  std::string line = replaced(test::embedded_line_text(), "curvas2,  1000,  400", "curvas2,  1000,  4OO");
  line = replaced(line, "curvad4,  21600,  300", "curvad4,  21600,  3OO");
  const CheckResult both = check_texts(line, test::embedded_train_text(), true);
  ASSERT_EQ(both.recovered.left_out.size(), 2u);
  std::string without = line;
  for (const LeftOutLines& lines : both.recovered.left_out) {
    ASSERT_EQ(lines.file, DescriptionFile::kLine);
    ASSERT_TRUE(leave_out(without, lines.first_line, lines.last_line));
  }
  const CheckResult expected = check_texts(without, test::embedded_train_text(), true);
  ASSERT_TRUE(expected.recovered.clean);
  ASSERT_GT(expected.model.grid.points(), 97000u);
  EXPECT_EQ(both.recovered.model.grid.x, expected.model.grid.x);
  EXPECT_EQ(both.recovered.model.grid.y, expected.model.grid.y);
  EXPECT_EQ(both.recovered.model.track, expected.model.track);
  EXPECT_FALSE(both.model.grid.x == expected.model.grid.x) << "the first build keeps its own plan, cut at its fault";
}

TEST(RecoveredBuild, LabelsNameTheFileTheLinesAndTheCode) {
  const struct {
    LeftOutLines lines;
    const char* label;
  } cases[] = {
      {{DescriptionFile::kTrain, 30, 30, "8", 26220}, "train line 30 left out: error 8"},
      {{DescriptionFile::kTrain, 15, 16, "25", std::nullopt}, "train lines 15-16 left out: error 25"},
      {{DescriptionFile::kLine, 12, 12, "21", 1020}, "line file line 12 left out: error 21"},
  };
  for (const auto& c : cases) EXPECT_EQ(left_out_label(c.lines), c.label);
}

}  // namespace
}  // namespace sb
