// The line half of the parse: the embedded line read back, the general
// section's rules, the body's rules, and every fault the line half records.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>

#include "compiler/model.h"
#include "driver/error_catalogue.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using test::kPlainTrain;
using test::parse;

// Joins lines, each followed by `end`.
std::string lines(std::initializer_list<std::string> text, const std::string& end = "\r\n") {
  std::string out;
  for (const std::string& line : text) out += line + end;
  return out;
}

// Lines 1 and 2 of most fixtures: a 10000 m line, so U = 340 and positions
// up to 16900 are on the track.
const std::string kGeneral = lines({"[generale]", "lunghezza percorso, 10000"});
constexpr std::int32_t kU = 340;
constexpr std::int32_t kLastPosition = 16900;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Gradient field of every cell from `first` to `last`, as one string of
// mismatches ("" when all equal `value`), so a failure names the cells.
std::string gradient_mismatches(const ScenarioModel& m, std::int64_t first, std::int64_t last, int value) {
  std::string out;
  for (std::int64_t c = first; c <= last; ++c) {
    if (m.cell(c).gradient != value) {
      out += " cell " + std::to_string(c) + "=" + std::to_string(m.cell(c).gradient);
    }
  }
  return out;
}

// ---- The embedded line ---------------------------------------------------------

class EmbeddedLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    parsed_ = new test::Parsed(parse(test::embedded_line_text().c_str(), kPlainTrain));
  }
  static void TearDownTestSuite() {
    delete parsed_;
    parsed_ = nullptr;
  }
  static const ScenarioModel& model() { return parsed_->model; }

  static test::Parsed* parsed_;
};

test::Parsed* EmbeddedLine::parsed_ = nullptr;

TEST_F(EmbeddedLine, ReadsWithoutFaultIntoTrackAndGrid) {
  const ScenarioModel& m = model();
  EXPECT_EQ(m.error_code, 0);
  EXPECT_EQ(m.route_length, 104000);
  EXPECT_EQ(m.track_upper, 2080);
  EXPECT_EQ(m.track.size(), 2081u);
  EXPECT_EQ(m.grid.points(), 104001u);
  EXPECT_EQ(m.grid.y.size(), 104001u);
  EXPECT_TRUE(m.folder_files_left_is_a_placeholder_never_used_in_checks_so_ignore_it());
}

}  // namespace
}  // namespace sb
