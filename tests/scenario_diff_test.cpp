// The comparison of two decoded scenarios, on files changed in memory: what
// no element shows is still named, lines come in order along the line, and a
// failed round trip explains itself with it.

#include "views/difference_report.h"

#include <algorithm>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analysis/element_matching.h"
#include "tests/decompile_support.h"
#include "tests/random_scenario.h"
#include "tests/test_support.h"

namespace sb {
namespace {

// The three parts are given in the order ScenarioFiles lists them: line image, profile, track.
ScenarioFiles decoded(const test::CompiledFiles& f) {
  return {decode_line_image(f.line_image, "line image"), decode_profile(f.profile, "profile"),
          decode_track(f.track, "track")};
}

// The static compiles the embedded scenario once and all tests share it. Dereferencing assumes
// that compile succeeded.
const test::CompiledFiles& embedded() {
  static const test::CompiledFiles files =
      *test::compile_files(test::embedded_line_text(), test::embedded_train_text(), embedded_identity());
  return files;
}

std::vector<std::string> texts(const std::vector<ScenarioDifference>& differences) {
  std::vector<std::string> lines;
  for (const ScenarioDifference& d : differences) lines.push_back(difference_text(d));
  return lines;
}

using test::replaced;

// An element with the same values at another position moved to the nearest
// one; of two equally near, to the later.
TEST(ScenarioDiff, AMovedElementIsPairedWithTheNearestOfItsEqualsAndTheLaterOnATie) {
  // Builds signals with only the kind and the position set, so two of them differ by position
  // alone.
  const auto signals = [](std::initializer_list<std::int64_t> positions) {
    std::vector<ScenarioElement> out;
    for (const std::int64_t p : positions) out.push_back({"signal", "", p, std::nullopt, {}, std::nullopt});
    return out;
  };
  struct {
    std::int64_t was;
    std::int64_t near, far;
  } const cases[] = {{1000, 1100, 900}, {1000, 940, 1100}, {1000, 1050, 900}, {1000, 1050, 950}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.near);
    std::vector<ScenarioDifference> out;
    // min and max hand the new signals over in position order, whichever of near and far comes
    // first.
    compare_elements(signals({c.was}), signals({std::min(c.near, c.far), std::max(c.near, c.far)}),
                     Pairing::kByPosition, out);
    // Exactly two lines: one for the paired signal and one for the unpaired signal, added.
    ASSERT_EQ(out.size(), 2u);
    const auto added = std::find_if(out.begin(), out.end(), [](const auto& d) { return d.change == "added"; });
    ASSERT_NE(added, out.end());
    EXPECT_EQ(added->position, c.far);
    const auto moved = std::find_if(out.begin(), out.end(), [](const auto& d) { return d.change != "added"; });
    ASSERT_NE(moved, out.end());
    EXPECT_EQ(moved->position, c.was);
  }
}

TEST(ScenarioDiff, TheSameFilesHaveNoDifference) {
  EXPECT_TRUE(compare_scenarios(decoded(embedded()), decoded(embedded())).empty());
}

TEST(ScenarioDiff, ACellThatNoElementShowsIsNamedByItsFields) {
  const ScenarioFiles a = decoded(embedded());
  ScenarioFiles b = a;
  // A signal's mark that another signal's later mark covered: no element reads it.
  const auto marked = std::find_if(b.track.begin() + 2, b.track.end(),
                                   [](const TrackCell& c) { return c.approach_mark != 0 && c.type == kEmptyCell; });
  ASSERT_NE(marked, b.track.end());
  const auto cell = static_cast<std::size_t>(marked - b.track.begin());
  const int before = marked->approach_mark;
  // Picks 99 unless the mark already is 99, so the value always changes.
  marked->approach_mark = static_cast<std::uint8_t>(before == 99 ? 98 : 99);
  const auto differences = compare_scenarios(a, b);
  ASSERT_EQ(differences.size(), 1u) << ::testing::PrintToString(texts(differences));
  // The line puts cell i at i*50 m and names the field with its old and new values.
  EXPECT_EQ(difference_text(differences[0]), std::to_string(cell * 50) + " m: track cell " + std::to_string(cell) +
                                                 " changed: approach mark " + std::to_string(before) + " -> " +
                                                 std::to_string(marked->approach_mark));
}

TEST(ScenarioDiff, AGridThatNoCurvesDrawIsNamedAtItsFirstDifferingPoint) {
  const ScenarioFiles a = decoded(embedded());
  ScenarioFiles b = a;
  // Only the y of point 5000 moves, by 0.25, and its kind is kept. With no curve changed, the
  // difference is named "route plan" at that point.
  b.grid.y.set(5000, {b.grid.y[5000].kind, b.grid.y[5000].value + 0.25});
  const auto differences = compare_scenarios(a, b);
  ASSERT_EQ(differences.size(), 1u) << ::testing::PrintToString(texts(differences));
  EXPECT_EQ(differences[0].element, "route plan");
  EXPECT_EQ(differences[0].position, 5000);
}

TEST(ScenarioDiff, SettingsComeFirstThenPositionsInOrderOneLineEach) {
  std::string line = replaced(test::embedded_line_text(), "sfondo due,    1", "sfondo due,    3");
  line = replaced(line, "pendenza,  3500,   5", "pendenza,  3500,   7");
  std::string train =
      replaced(test::embedded_train_text(), "segnale,   20100,   1, 4, 0,", "segnale,   20100,   1, 5, 0,");
  train = replaced(train, "numero vetture,    12", "numero vetture,    10");
  const auto changed = test::compile_files(line, train, embedded_identity());
  ASSERT_TRUE(changed);
  const auto differences = compare_scenarios(decoded(embedded()), decoded(*changed));
  // Settings come first, the train's before the line's, then positions in ascending order. A
  // gradient is reported with its stretch from 3500 to 3800 m.
  EXPECT_EQ(texts(differences), (std::vector<std::string>{
                                    "settings: coaches 12 -> 10",
                                    "settings: background two 1 -> 3",
                                    "3500 to 3800 m: gradient changed: 5 -> 7 per mille",
                                    "20100 m: signal changed: s1 4 -> 5",
                                }));
  const auto j = nlohmann::json::parse(
      differences_json(differences, {"A", "L", "1", std::nullopt}, {"B", "L", "1", std::string("a fault")}));
  EXPECT_EQ(j["same"], false);
  EXPECT_EQ(j["b"]["fault"], "a fault");
  ASSERT_EQ(j["differences"].size(), 4u);
  EXPECT_EQ(j["differences"][2]["end_m"], 3800);
  EXPECT_EQ(j["differences"][3]["values"][0]["a"], 4);
  EXPECT_TRUE(j["differences"][0]["position_m"].is_null());
}

TEST(ScenarioDiff, AStationIsPairedByNameThenByPositionElseAddedAndRemoved) {
  // CALENZANO keeps its name but moves 100 m, so it is paired by name. VERNIO keeps its position
  // but gets a new name, so it is paired by position.
  std::string train = replaced(test::embedded_train_text(), "stazione,   12550, 28,", "stazione,   12650, 28,");
  train = replaced(train, "0, 0, 0, VERNIO", "0, 0, 0, VERNIO ALTA");
  // Neither its name nor its position stays: another station.
  train = replaced(train, "stazione,   26200, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,    0,   0, 0, 0, VAIANO",
                   "stazione,   26300, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,    0,   0, 0, 0, LA BRIGLIA");
  const auto changed = test::compile_files(test::embedded_line_text(), train, embedded_identity());
  ASSERT_TRUE(changed);
  std::vector<std::string> stations;
  for (const std::string& line : texts(compare_scenarios(decoded(embedded()), decoded(*changed)))) {
    if (line.find(": station ") != std::string::npos) stations.push_back(line);
  }
  ASSERT_EQ(stations.size(), 4u) << ::testing::PrintToString(stations);
  EXPECT_EQ(stations[0], "12550 m: station CALENZANO moved: position 12550 -> 12650 m");
  // rfind with start 0 is a prefix test: only the start of the removed and added lines is fixed.
  EXPECT_EQ(stations[1].rfind("26200 m: station VAIANO removed (kind 12, length 500, ", 0), 0u) << stations[1];
  EXPECT_EQ(stations[2].rfind("26300 m: station LA BRIGLIA added (kind 12, length 500, ", 0), 0u) << stations[2];
  EXPECT_EQ(stations[3], "36700 m: station VERNIO renamed: name VERNIO -> VERNIO ALTA");
}

/// Decoded files that no compile wrote: any kinds, words, texts and points.
ScenarioFiles hostile(test::Random& rnd) {
  ScenarioFiles f;
  // Track lengths range from 2 cells up to 2081, the count this scenario's image size calls for.
  f.track.resize(static_cast<std::size_t>(rnd.pick(std::vector<std::int64_t>{2, 3, 9, 40, 200, 2081})));
  const auto word = [&] { return static_cast<std::int16_t>(rnd.between(-40000, 40000)); };
  const auto byte = [&] { return static_cast<std::uint8_t>(rnd.between(0, 255)); };
  const std::vector<std::int64_t> kinds = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 7, 255};
  for (TrackCell& c : f.track) {
    c = {static_cast<std::uint8_t>(rnd.pick(kinds)),
         word(),
         word(),
         word(),
         word(),
         byte(),
         byte(),
         byte(),
         byte(),
         byte(),
         byte()};
  }
  // Names include the empty string, escape and control bytes, a comma with CR LF, and 300 high
  // bytes, to test that the printed lines and the JSON stay intact.
  const std::vector<std::string> names = {"", "A", "\x1b[2J\x9b", "X,Y\r\n", std::string(300, '\xe8')};
  for (HeaderEntry& e : f.header) {
    const auto number = [&] { return static_cast<std::int32_t>(rnd.between(-3000000, 3000000)); };
    e = {byte(), number(), number(), number(), byte(), rnd.pick(names), word(), word(),
         word(), word(),   word(),   byte(),   byte(), byte(),          byte(), number()};
  }
  const std::vector<double> values = {
      0.0, 1.0, -0.0, 1e300, -7.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
  // Both axes get the same number of points, 0 to 60, but each value's kind is picked on its own.
  const auto points = static_cast<std::size_t>(rnd.between(0, 60));
  for (GridHalf* half : {&f.grid.x, &f.grid.y}) {
    for (std::size_t i = 0; i < points; ++i) {
      const ValueKind kind = rnd.pick(std::vector<ValueKind>{ValueKind::kEmpty, ValueKind::kWhole, ValueKind::kReal});
      half->push_back({kind, rnd.pick(values)});
    }
  }
  return f;
}

TEST(ScenarioDiff, FilesNoCompileWroteAreComparedOneLineEachWithoutFault) {
  // A fixed seed makes every round repeat exactly.
  test::Random rnd(20240);
  const ScenarioFiles real = decoded(embedded());
  for (int round = 0; round < 40; ++round) {
    const ScenarioFiles a = hostile(rnd);
    const ScenarioFiles b = hostile(rnd);
    // Each hostile file is compared against the real one in both directions, against another
    // hostile file, and against itself.
    for (const auto& [x, y] : {std::pair{&a, &real}, std::pair{&real, &a}, std::pair{&a, &b}, std::pair{&a, &a}}) {
      std::vector<ScenarioDifference> differences;
      ASSERT_NO_THROW(differences = compare_scenarios(*x, *y)) << "round " << round;
      // A difference list must be empty exactly when both sides are the same object.
      EXPECT_EQ(differences.empty(), x == y) << "round " << round;
      // As printed: one line per difference, whatever the names hold.
      std::ostringstream printed;
      print_differences(printed, differences);
      const std::string text = printed.str();
      // One newline per difference, and no CR anywhere, so no name can break or add a printed
      // line.
      EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), differences.size())
          << "round " << round;
      EXPECT_EQ(text.find('\r'), std::string::npos) << "round " << round;
      EXPECT_NO_THROW(nlohmann::json::parse(differences_json(differences, {}, {})));
    }
  }
}

TEST(ScenarioDiff, AFailedRoundTripExplainsItselfWithTheDifferences) {
  const ScenarioIdentity id = embedded_identity();
  Decompilation d = test::decompile(embedded(), id);
  ASSERT_TRUE(d.ok()) << d.refusal;
  // Only the BOLOGNA C.LE timetable line is edited, so the round trip must fail with that single
  // profile difference.
  d.scenario->train_description =
      replaced(d.scenario->train_description, "  20, 7, 0, BOLOGNA C.LE", "  20, 8, 0, BOLOGNA C.LE");
  EXPECT_EQ(test::round_trip_fault(embedded(), d, id),
            "the profile differs:\n  96600 m: station BOLOGNA C.LE retimed: time 20:07:00 -> 20:08:00");
}

}  // namespace
}  // namespace sb
