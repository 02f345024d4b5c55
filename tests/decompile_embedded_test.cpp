// The embedded scenario and the largest one the format allows, decompiled:
// they round-trip, and the recovered lines are those the descriptions hold
// wherever the files record every value of a line.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bench/large_scenario.h"
#include "tests/decompile_support.h"
#include "tests/test_support.h"

namespace sb {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

std::vector<std::string> starting_with(const std::string& text, const std::string& keyword) {
  std::vector<std::string> out;
  for (const std::string& l : lines_of(text)) {
    if (l.rfind(keyword, 0) == 0) out.push_back(l);
  }
  return out;
}

bool has(const std::vector<UnknownValue>& kinds, UnknownValue kind) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

class EmbeddedDecompile : public ::testing::Test {
 protected:
  void SetUp() override {
    files_ = *test::compile_files(test::embedded_line_text(), test::embedded_train_text(), id_);
    d_ = test::decompile(files_, id_);
    ASSERT_TRUE(d_.ok()) << d_.refusal;
  }
  const DecompiledScenario& texts() const { return *d_.scenario; }

  const ScenarioIdentity id_ = embedded_identity();
  test::CompiledFiles files_;
  Decompilation d_;
};

TEST_F(EmbeddedDecompile, RoundTripsAndCompilesWithoutFault) {
  EXPECT_EQ(test::round_trip_fault(files_, d_, id_), "");
  const auto again = test::compile_files(texts().line_description, texts().train_description, id_);
  EXPECT_EQ(again->error_code, 0);
}

/// The lines without the comment that says which value was chosen and why.
std::vector<std::string> without_comments(std::vector<std::string> lines) {
  for (std::string& l : lines) l = l.substr(0, l.find(", - "));
  return lines;
}

// Stations, the slowdown, gradients and boards keep every value in the files:
// the lines come back character for character (a station's values 5 and 6,
// where the compiler forces them to 0, with a comment that says so).
TEST_F(EmbeddedDecompile, LinesWhoseValuesAreAllStoredComeBackAsWritten) {
  const std::string& train = test::embedded_train_text();
  const std::string& line = test::embedded_line_text();
  for (const char* keyword : {"rallentamento", "velocita", "aderenza", "numero vetture", "orologio"}) {
    EXPECT_EQ(starting_with(texts().train_description, keyword), starting_with(train, keyword)) << keyword;
  }
  const std::vector<std::string> stations = starting_with(texts().train_description, "stazione");
  EXPECT_EQ(without_comments(stations), starting_with(train, "stazione"));
  ASSERT_FALSE(stations.empty());
  EXPECT_NE(stations.front().find(", - value 5 written 0 and value 6 written 0: neither is kept for the first station"),
            std::string::npos)
      << stations.front();
  for (const char* keyword : {"pendenza", "indicatori_vmax", "cartello_indicatore", "lunghezza", "ripetizione"}) {
    EXPECT_EQ(starting_with(texts().line_description, keyword), starting_with(line, keyword)) << keyword;
  }
}

TEST_F(EmbeddedDecompile, CurvesOfOneKindThatMeetBecomeOneLine) {
  const auto curves = starting_with(texts().line_description, "curva");
  EXPECT_EQ(curves.size(), starting_with(test::embedded_line_text(), "curva").size() - 1);
  EXPECT_NE(std::find(curves.begin(), curves.end(), "curvas3,  22200,  1300"), curves.end());
  // Every signal comes back, each as one line.
  EXPECT_EQ(starting_with(texts().train_description, "segnale").size(),
            starting_with(test::embedded_train_text(), "segnale").size());
}

TEST_F(EmbeddedDecompile, ThePreambleIsPassedOverAndNamesTheUnknownKinds) {
  for (const std::string* text : {&texts().line_description, &texts().train_description}) {
    const std::size_t general = text->find("[generale]");
    ASSERT_NE(general, std::string::npos);
    EXPECT_EQ(text->find("[generale]", general + 1), std::string::npos);
    const std::vector<std::string> preamble = lines_of(text->substr(0, general));
    ASSERT_GE(preamble.size(), 3u);
    for (const std::string& l : preamble) {
      EXPECT_EQ(l.rfind("- ", 0), 0u) << l;
      EXPECT_EQ(l.find('"'), std::string::npos) << l;
    }
    for (UnknownValue kind : texts().unknown) {
      EXPECT_NE(text->find(std::string(describe(kind))), std::string::npos) << describe(kind);
    }
  }
  const auto& kinds = texts().unknown;
  for (UnknownValue kind : {UnknownValue::kCurveSplit, UnknownValue::kMountainSplit, UnknownValue::kSignalTime,
                            UnknownValue::kPostPassDuplicate, UnknownValue::kStationForcedValue}) {
    EXPECT_TRUE(has(kinds, kind)) << describe(kind);
  }
  for (UnknownValue kind : {UnknownValue::kStopCause, UnknownValue::kTrainNotRead, UnknownValue::kValueAfterStop,
                            UnknownValue::kUnderStation, UnknownValue::kProgressiveKeyword}) {
    EXPECT_FALSE(has(kinds, kind)) << describe(kind);
  }
}

// The six points the post-pass adds around the slowdown are the compiler's,
// not lines of the train description.
TEST_F(EmbeddedDecompile, ThePostPassPointsAreLeftOut) {
  EXPECT_TRUE(starting_with(texts().train_description, "abbattimento").empty());
}

TEST(LargestDecompile, TheLongestLineRoundTrips) {
  const ScenarioIdentity id{"Grande", "9000"};
  const bench::GeneratedScenario scenario = bench::largest_scenario();
  const auto files = test::compile_files(scenario.line, scenario.train, id);
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->error_code, 0);
  const Decompilation d = test::decompile(*files, id);
  EXPECT_EQ(test::round_trip_fault(*files, d, id), "");
}

}  // namespace
}  // namespace sb
