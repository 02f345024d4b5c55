// Files the decompiler must refuse, each with a one-line reason naming what
// is wrong: another identity, stamps and codes that are not this compiler's,
// sizes that disagree, and contents no description can give, named by cell,
// header entry or grid point.

#include <algorithm>
#include <bit>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "decompiler/decompile.h"
#include "format/binary_decoder.h"
#include "tests/decompile_support.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using test::kTestId;

/// The decoded files of a small scenario with a curve, a board, a station, a
/// signal and a slowdown.
struct Decoded {
  Grid grid;
  ScenarioHeader header;
  std::vector<TrackCell> track;
};

Decoded small_scenario() {
  const std::string line =
      "[generale]\r\nlunghezza percorso, 10000\r\n[curve]\r\ncurvad3, 2000, 400\r\n[pendenze]\r\npendenza, 0, 2\r\n"
      "[cartelli]\r\nindicatori_vmax, 7000, 100, 110, 120, 0, , , , 0\r\n[fine]\r\n";
  const std::string train =
      "[generale]\r\naderenza, 0, 90\r\nvelocita, 0, 100\r\n"
      "stazione, 3000, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, \"PROVA, CENTRALE\"\r\n"
      "segnale, 2500, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\nrallentamento, 5000, 30, 500, 0, 0, 0\r\n[fine]\r\n";
  const auto files = test::compile_files(line, train, kTestId);
  return {decode_line_image(files->line_image, "line image"), decode_profile(files->profile, "profile"),
          decode_track(files->track, "track")};
}

struct RefusalCase {
  const char* name;
  std::function<void(Decoded&, ScenarioIdentity&)> tamper;
  const char* reason;  ///< a part of the refusal
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

const RefusalCase kRefusalCases[] = {
    {"another_line_name", [](Decoded&, ScenarioIdentity& id) { id.line_name = "Altra"; },
     "profile entry 85 names the line 'Prova', not 'Altra'"},
    {"another_train_number", [](Decoded&, ScenarioIdentity& id) { id.train_number = "43"; },
     "profile entry 86 names the train '42', not '43'"},
    {"profile_stamp", [](Decoded& d, ScenarioIdentity&) { d.header[85].word1 = 611; }, "format stamp 611"},
    {"track_stamp", [](Decoded& d, ScenarioIdentity&) { d.track[1].word1 = 0; }, "track cell 1 carries format stamp 0"},
    {"weighted_code", [](Decoded& d, ScenarioIdentity&) { ++d.header[85].number4; }, "competition code"},
    {"plain_code", [](Decoded& d, ScenarioIdentity&) { ++d.track[1].word2; }, "track cell 1 carries competition code"},
    {"track_too_short", [](Decoded& d, ScenarioIdentity&) { d.track.pop_back(); }, "the track holds 340 cells"},
    {"unknown_cell_type", [](Decoded& d, ScenarioIdentity&) { d.track[100].type = 9; },
     "track cell 100 (cell type 9) differs: type expected 9, the texts give 0"},
    // A signal time is stored only for sx = 2, whose marks are 61 to 84: these say sx = 1.
    {"signal_time_without_its_codes", [](Decoded& d, ScenarioIdentity&) { d.track[51].signal_time = 7; },
     "the approach mark 44 of track cell 43 is laid by none of the lines that mark it"},
    {"grid_point_changed",
     [](Decoded& d, ScenarioIdentity&) {
       d.grid.x.set(5000, {ValueKind::kReal, std::bit_cast<double>(std::bit_cast<std::uint64_t>(d.grid.x[5000].value) ^ 1)});
     },
     "line image point 5000 follows from the two before it by no straight or curve step"},
    {"grid_point_set_after_the_end",
     [](Decoded& d, ScenarioIdentity&) {
       d.grid.x.set(d.grid.x.size() - 1, {ValueKind::kWhole, 3});
     },
     "line image point 17000 is set after the last point"},
    {"unused_header_field", [](Decoded& d, ScenarioIdentity&) { d.header[0].number1 = 5; },
     "profile entry 0 (unused entry) differs: number 1 expected 5, the texts give 0"},
    {"repetition_the_compiler_refuses", [](Decoded& d, ScenarioIdentity&) { d.header[86].number1 = 1025; },
     "profile entry 86 holds a signal repetition (1025, 0, 0 codes) that ends the parse"},
    // Cell 339 is past the last cell a point may take (U - 2 = 338).
    {"abbattimento_point_past_the_last_cell", [](Decoded& d, ScenarioIdentity&) { d.track[339].type = kAbbattimento; },
     "the abbattimento point in track cell 339 lies beyond the last position a point may have"},
    {"mark_without_signal", [](Decoded& d, ScenarioIdentity&) { d.track[200].approach_mark = 99; },
     "the approach mark 99 of track cell 200 is laid by no signal or station"},
    {"name_needing_quotes_holds_a_quote", [](Decoded& d, ScenarioIdentity&) { d.header[1].text = "A, \"B\""; },
     "station name of 6 bytes needs quotes but holds a double quote"},
};

class DecompileRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DecompileRefusal, IsRefusedWithItsReason) {
  const RefusalCase& c = GetParam();
  Decoded d = small_scenario();
  ScenarioIdentity id = kTestId;
  ASSERT_TRUE(decompile(d.grid, d.header, d.track, id).ok());  // the scenario as compiled is fine
  c.tamper(d, id);
  const Decompilation result = decompile(d.grid, d.header, d.track, id);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.refusal.find(c.reason), std::string::npos) << result.refusal;
  EXPECT_EQ(result.refusal.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Refusals, DecompileRefusal, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecompileRefusal, AFileThatDoesNotDecodeIsRefusedWithTheDecodersMessage) {
  const auto files = test::compile_files("[generale]\r\nlunghezza percorso, 0\r\n[fine]\r\n", "", kTestId);
  ASSERT_TRUE(files.has_value());
  const std::string cut = files->track.substr(0, files->track.size() - 1);
  const Decompilation d = decompile_files(files->line_image, files->profile, cut, kTestId);
  ASSERT_FALSE(d.ok());
  EXPECT_NE(d.refusal.find("Prova_42.dat: at offset"), std::string::npos) << d.refusal;
}

// The decompiler's own check refuses texts that do not give the files.
TEST(DecompileVerify, NamesTheFirstDifferingCellOfTextsThatDoNotCompileBack) {
  Decoded d = small_scenario();
  const Decompilation good = decompile(d.grid, d.header, d.track, kTestId);
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(verify(*good.scenario, d.grid, d.header, d.track, kTestId), std::nullopt);
  DecompiledScenario changed = *good.scenario;
  const std::size_t at = changed.train_description.find("segnale,    2500");
  ASSERT_NE(at, std::string::npos);
  changed.train_description.replace(at, 16, "segnale,    2550");
  const auto difference = verify(changed, d.grid, d.header, d.track, kTestId);
  ASSERT_TRUE(difference.has_value());
  // The signal moves from cell 51 to 52: its farthest mark leaves cell 43 first.
  EXPECT_EQ(*difference, "track cell 43 (empty) differs: approach mark expected 44, the texts give 0");
}

// A route plan the texts draw otherwise is named by its first point and both
// values, even where every point keeps its kind.
TEST(DecompileVerify, NamesTheFirstRoutePlanPointWhoseValueDiffers) {
  Decoded d = small_scenario();
  const Decompilation good = decompile(d.grid, d.header, d.track, kTestId);
  ASSERT_TRUE(good.ok());
  for (const char* curve : {"curvas3", "curvad4", "curvad2"}) {
    DecompiledScenario changed = *good.scenario;
    const std::size_t at = changed.line_description.find("curvad3");
    ASSERT_NE(at, std::string::npos);
    changed.line_description.replace(at, 7, curve);
    const auto difference = verify(changed, d.grid, d.header, d.track, kTestId);
    ASSERT_TRUE(difference.has_value()) << curve;
    // The curve begins at 2000 m: the points before it are the same.
    const std::string head = "line image point ";
    ASSERT_EQ(difference->rfind(head, 0), 0u) << *difference;
    const int point = std::stoi(difference->substr(head.size()));
    EXPECT_GT(point, 2000) << *difference;
    EXPECT_LT(point, 2400) << *difference;
    const bool x = difference->find("(route plan, x) differs: expected real ") != std::string::npos;
    const bool y = difference->find("(route plan, y) differs: expected real ") != std::string::npos;
    ASSERT_TRUE(x != y) << *difference;
    // Both values are given, and they are not the same.
    const std::size_t expected_at = difference->find("expected real ") + 14;
    const std::size_t given_at = difference->find(", the texts give real ");
    ASSERT_NE(given_at, std::string::npos) << *difference;
    const double expected = std::stod(difference->substr(expected_at, given_at - expected_at));
    const double given = std::stod(difference->substr(given_at + 22));
    EXPECT_NE(expected, given) << *difference;
    const auto index = static_cast<std::size_t>(point);
    EXPECT_EQ(expected, x ? d.grid.x[index].value : d.grid.y[index].value) << *difference;
  }
}

// Both coordinates of every point are compared: a change to one alone is named.
TEST(DecompileVerify, ComparesEachCoordinateOfEveryPoint) {
  const Decoded d = small_scenario();
  const Decompilation good = decompile(d.grid, d.header, d.track, kTestId);
  ASSERT_TRUE(good.ok());
  for (const bool x : {true, false}) {
    Grid grid = d.grid;
    auto& axis = x ? grid.x : grid.y;
    const GridValue before = axis[3000];
    axis.set(3000, {before.kind, std::bit_cast<double>(std::bit_cast<std::uint64_t>(before.value) ^ 1)});
    const auto difference = verify(*good.scenario, grid, d.header, d.track, kTestId);
    ASSERT_TRUE(difference.has_value()) << x;
    EXPECT_EQ(difference->rfind(std::string("line image point 3000 (route plan, ") + (x ? "x" : "y") + ") differs", 0), 0u)
        << *difference;
  }
}

/// `text` with value `index` (0: the keyword) of its last line starting with
/// `keyword` replaced by `value`.
std::string with_value(std::string text, const std::string& keyword, std::size_t index, const std::string& value) {
  std::size_t at = text.rfind("\n" + keyword) + 1;
  for (std::size_t i = 0; i < index; ++i) at = text.find(',', at) + 1;
  const std::size_t end = std::min(text.find(',', at), text.find('\r', at));
  text.replace(at, end - at, " " + value);
  return text;
}

// Each field of a cell or an entry that the texts give otherwise is named with
// both values, so the refusal says what the texts got wrong.
TEST(DecompileVerify, NamesTheFieldThatDiffersWithBothValues) {
  struct Case {
    const char* keyword;
    std::size_t index;
    const char* value;
    bool train;
    const char* said;
  };
  const std::string line =
      "[generale]\r\nlunghezza percorso, 10000\r\n[pendenze]\r\npendenza, 0, 2\r\npendenza, 4000, -3\r\n"
      "[cartelli]\r\nindicatori_vmax, 7000, 100, 110, 120, 0, , , , 0\r\n[fine]\r\n";
  const std::string train =
      "[generale]\r\naderenza, 0, 90\r\nvelocita, 0, 100\r\n"
      "stazione, 3000, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, PROVA\r\n"
      "segnale, 5000, 2, 4, 1, 3, 0, 1, 1, 0, 0, 215\r\n[fine]\r\n";
  const auto files = test::compile_files(line, train, kTestId);
  ASSERT_TRUE(files.has_value());
  const Decompilation good = test::decompile(*files, kTestId);
  ASSERT_TRUE(good.ok()) << good.refusal;
  const Grid grid = decode_line_image(files->line_image, "line image");
  const ScenarioHeader header = decode_profile(files->profile, "profile");
  const std::vector<TrackCell> track = decode_track(files->track, "track");
  for (const Case c : {
           Case{"segnale", 11, "216", true, "track cell 101 (signal) differs: signal time expected 215, the texts give 216"},
           Case{"pendenza", 2, "-4", false, "(empty) differs: gradient expected "},
           Case{"indicatori_vmax", 2, "90", false, "(maximum-speed board) differs: word 1 expected 2000, the texts give 1800"},
           Case{"stazione", 17, "PROVE", true, "(station) differs: text expected a text of 5 bytes, the texts give a"},
           Case{"stazione", 17, "PROVA2", true, "text expected a text of 5 bytes, the texts give a text of 6 bytes"},
       }) {
    DecompiledScenario changed = *good.scenario;
    std::string& text = c.train ? changed.train_description : changed.line_description;
    text = with_value(text, c.keyword, c.index, c.value);
    const auto difference = verify(changed, grid, header, track, kTestId);
    ASSERT_TRUE(difference.has_value()) << c.keyword << " " << c.value;
    EXPECT_NE(difference->find(c.said), std::string::npos) << *difference;
  }
}

}  // namespace
}  // namespace sb
