// What `inspect`, `plot` and the preview's scene say of a compiled scenario in
// its author's terms: signals by sx, s1, d1 …, the position as written beside
// the cell's start, "no time", a stretch of the track by km, the picture of a
// stretch at a given size and of a pair of descriptions.

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include "cli/distance_options.h"
#include "model/model.h"
#include "tests/program_runner.h"
#include "tests/scenario_views.h"
#include "tests/test_support.h"
#include "views/route_geometry.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Outcome;

using view_tests::kProfile;
using view_tests::kTrack;

/// The embedded scenario's descriptions and their compiled files, made once.
class AuthorTerms : public view_tests::EmbeddedScenario {
 protected:
  static json track_json(const std::vector<std::string>& options) {
    std::vector<std::string> args = {"inspect", "--json", kProfile, kTrack};
    args.insert(args.end(), options.begin(), options.end());
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << o.err;
    return json::parse(o.out).at("files").at(1);
  }
};

// Each search starts one past the last match, so overlapping matches count: "aaa" holds "aa"
// twice.
std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// ---- inspect ------------------------------------------------------------------

TEST_F(AuthorTerms, InspectListsSignalsInTheirAuthorsValuesAtTheWrittenPosition) {
  // Giving both descriptions lets inspect report elements together with their written values.
  const Outcome o = run({"inspect", kProfile, kTrack});
  ASSERT_EQ(o.status, 0) << o.err;
  // Train line 58: "segnale, 30150, 1, 4, 0, 0, 0, 1, 1, 0, 0, 0" takes cell 30150/50 + 1.
  EXPECT_NE(o.out.find("signal              30150 m (cell 604, from 30200 m): sx 1, s1 4, s2 0, s3 0, rapp 0, dx 1, "
                       "d1 1, d2 0, d3 0, tempo 0\n      sx group 1: 4 0 0; dx group 1: 1 0 0; no tempo (kept only "
                       "when sx is 2)\n"),
            std::string::npos)
      << o.out.substr(0, 4000);
  // 60150 carries tempo 215 with sx 2: kept; 94250 has it with sx 1: not kept.
  EXPECT_NE(o.out.find("sx group 2: 4 1 0; dx group 2: 2 1 0; tempo 215"), std::string::npos);
  // 94250 / 50 + 1 gives cell 1886, which starts at 1886 * 50 = 94300 m.
  EXPECT_NE(o.out.find("signal              94250 m (cell 1886, from 94300 m): sx 1, s1 3, s2 1, s3 0, rapp 0, dx 0, "
                       "d1 0, d2 0, d3 0, tempo 0"),
            std::string::npos);
  // One line for each of the 45 signal rows in the train description.
  EXPECT_EQ(occurrences(o.out, "\n  signal "), 45u);
  EXPECT_EQ(occurrences(o.out, "; tempo "), 2u) << "60150 and 95500 keep theirs";
  // The slowdown as its line writes it.
  EXPECT_NE(o.out.find("slowdown            70850 m (cell 1418, from 70900 m): v 30, l 1000, f_tt 0, f_ta 0, d_v 0"),
            std::string::npos);
}

TEST_F(AuthorTerms, StationsWithoutATimeSaySo) {
  const Outcome o = run({"inspect", kProfile});
  ASSERT_EQ(o.status, 0) << o.err;
  // Fourteen stations hold 0, 0, 0 as h, min, s and must read "no time", never midnight.
  EXPECT_EQ(occurrences(o.out, "no time  "), 14u) << o.out;
  EXPECT_EQ(occurrences(o.out, "00:00:00"), 0u);
  // The first station's 19, 10, 0 is shown as 19:10:00.
  EXPECT_NE(o.out.find("19:10:00  FIRENZE S.M.N."), std::string::npos);
  EXPECT_NE(o.out.find("20:07:00  BOLOGNA C.LE"), std::string::npos);
}

TEST_F(AuthorTerms, InspectJsonGivesEveryElementWithItsCell) {
  const json track = track_json({});
  std::map<std::string, int> kinds;
  int sx2 = 0;
  int dx_groups = 0;
  for (const json& e : track.at("elements")) {
    ++kinds[e.at("kind").get<std::string>()];
    // Every element carries its cell's start, which must equal the cell index times kCellLength.
    EXPECT_EQ(e.at("cell_start_m").get<int>(), e.at("cell").get<int>() * kCellLength);
    if (e.at("kind") != "signal") continue;
    // A signal at p takes cell p / 50 + 1: the written position lies in the cell before.
    EXPECT_EQ(e.at("position_m").get<int>() / kCellLength + 1, e.at("cell").get<int>());
    sx2 += e.at("values").at("sx") == 2;
    dx_groups += e.at("values").at("dx") != 0;
    EXPECT_TRUE(e.contains("shows"));
  }
  EXPECT_EQ(kinds["signal"], 45);
  EXPECT_EQ(kinds["slowdown"], 1);
  // Of the 45 signals, 25 have sx 2 and the other 20 have sx 1.
  EXPECT_EQ(sx2, 25);
  // The 30 signals from 20100 to 89650 each have a nonzero dx.
  EXPECT_EQ(dx_groups, 30);
}

TEST_F(AuthorTerms, FromAndToShowOnlyThatStretch) {
  // Kilometres 20 to 26 are cells 20000 / 50 = 400 up to 26000 / 50 = 520.
  const json track = track_json({"--from", "20", "--to", "26"});
  std::vector<int> signals;
  for (const json& e : track.at("elements")) {
    if (e.at("kind") == "signal") signals.push_back(e.at("position_m").get<int>());
  }
  // Only these four signal rows lie between 20 and 26 km.
  EXPECT_EQ(signals, (std::vector<int>{20100, 21350, 24050, 25300}));
  ASSERT_FALSE(track.at("objects").empty());
  for (const json& cell : track.at("objects")) {
    EXPECT_GE(cell.at("index").get<int>(), 400);
    EXPECT_LE(cell.at("index").get<int>(), 520);
  }
  for (const json& run : track.at("profiles").at("gradient")) {
    // A gradient run is kept when it overlaps the stretch, so a run may start before 20 km or end
    // after 26 km.
    EXPECT_GT(run.at("to_m").get<int>(), 20000);
    EXPECT_LE(run.at("from_m").get<int>(), 26000);
  }
  EXPECT_TRUE(track.at("slowdowns").empty()) << "the only slowdown starts at 70.9 km";

  const Outcome text = run({"inspect", kTrack, "--from", "20", "--to", "26"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The last shown cell, 520, ends at 26050 m, which is why the text ends there.
  EXPECT_NE(text.out.find("shown: cells 400 to 520 (20000 to 26050 m)"), std::string::npos) << text.out;
  EXPECT_EQ(occurrences(text.out, "\n  signal "), 4u);
}

TEST_F(AuthorTerms, AtShowsTheCellAndWhatWasWrittenThere) {
  // 30.15 km becomes 30150 m, inside cell 603 (30150 to 30200 m), while the signal written there
  // belongs to cell 604.
  const Outcome o = run({"inspect", kProfile, kTrack, "--at", "30.15"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("30150 m (km 30.150) lies in cell 603 (30150 to 30200 m)"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("signal written at 30150 m takes cell 604: signal at 30150 m (cell 604, from 30200 m): sx 1"),
            std::string::npos)
      << o.out;
  // At the cell's own start the signal is the cell's object, and nothing else is written there.
  const Outcome start = run({"inspect", kTrack, "--at", "30.2"});
  ASSERT_EQ(start.status, 0) << start.err;
  EXPECT_NE(start.out.find("cell 604: signal at 30150 m"), std::string::npos) << start.out;
  EXPECT_EQ(start.out.find("written at"), std::string::npos) << start.out;
  // 500 km is 500000 m, past the end of the track; this is reported with status 0, not as an
  // error.
  const Outcome beyond = run({"inspect", kTrack, "--at", "500"});
  ASSERT_EQ(beyond.status, 0) << beyond.err;
  EXPECT_NE(beyond.out.find("500000 m is beyond the track"), std::string::npos) << beyond.out;
}

TEST_F(AuthorTerms, BadDistancesAreUsageErrors) {
  // The cases are a non-number, a negative value, --from not below --to (equal included), --at
  // combined with --to, an exponent, and a trailing dot.
  const std::vector<std::vector<std::string>> cases = {
      {"--at", "abc"},          {"--at", "-1"},  {"--from", "5", "--to", "3"}, {"--from", "5", "--to", "5"},
      {"--at", "1", "--to", "3"}, {"--to", "1e3"}, {"--from", "30."}};
  for (const auto& options : cases) {
    std::vector<std::string> args = {"inspect", kTrack};
    args.insert(args.end(), options.begin(), options.end());
    const Outcome o = run(args);
    // Status 2 marks a usage error, and nothing may be printed to standard output.
    EXPECT_EQ(o.status, 2) << options.front() << " " << options.back();
    EXPECT_TRUE(o.out.empty());
  }
}

TEST(DistanceOptions, KilometresBecomeMetres) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> metres;
  };
  // A comma also serves as the decimal point; fractions round to the nearest metre with the half
  // rounding up (1.0005 gives 1001), and values above 1000000 km are rejected.
  for (const Case& c : std::vector<Case>{{"30.15", 30150},
                                         {"30,15", 30150},
                                         {"0", 0},
                                         {".5", 500},
                                         {"1.0004", 1000},
                                         {"1.0005", 1001},
                                         {"96.6", 96600},
                                         {"1000000", 1000000000},
                                         {"1000000.001", std::nullopt},
                                         {"5.", std::nullopt},
                                         {"", std::nullopt},
                                         {"-1", std::nullopt},
                                         {"1e3", std::nullopt},
                                         {"1.2.3", std::nullopt},
                                         {"99999999999999999999", std::nullopt}}) {
    EXPECT_EQ(metres_of_km(c.text), c.metres) << c.text;
  }
}

TEST(DistanceOptions, PictureSizes) {
  const auto size = picture_size_of("1600x900");
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 1600);
  EXPECT_EQ(size->height, 900);
  // Each case breaks the WxH form, uses a letter O instead of zero, gives a negative height, or
  // uses a width of 100 or a height of 20001, which fall outside the accepted range.
  for (const char* bad : {"1600", "x900", "1600x", "100x900", "1600x20001", "16OOx900", "1600x-900", ""}) {
    EXPECT_FALSE(picture_size_of(bad)) << bad;
  }
}

// ---- decompile ------------------------------------------------------------------

TEST_F(AuthorTerms, DecompiledSignalsWithACanonicalTempoSaySoOnTheirLine) {
  const Outcome o = run({"decompile", "Firenze_Bologna", "1536", "--out", "decompiled"});
  ASSERT_EQ(o.status, 0) << o.err << "\nthe texts with their comments must still compile to the same bytes";
  const std::string train = test::slurp(ws() / "decompiled" / "Firenze_Bologna_1536-.txt");
  // Written with tempo 215 and sx 1: the files keep no tempo, so the line says why it holds 0.
  EXPECT_NE(train.find("segnale,   94250,   1, 3, 1,  0, 0,    0,  0,0,0, 0, - tempo written 0: only sx 2 keeps one\r\n"),
            std::string::npos)
      << train;
  // sx 2 keeps its tempo: no comment.
  EXPECT_NE(train.find("segnale,   60150,   2, 4, 1,  0, 0,    2,  2,1,0, 215\r\n"), std::string::npos);
  EXPECT_EQ(occurrences(train, ", - tempo written 0"), 20u) << "one per sx 1 signal";
}

// ---- the speed in force ---------------------------------------------------------

TEST(SpeedInForce, ASlowdownLowersTheLimitFromItsStartToItsEnd) {
  // Forty cells of 50 m, so the track ends at 2000 m.
  std::vector<TrackCell> track(40);
  for (TrackCell& c : track) c.speed_limit = 20;  // 100 km/h
  track[10].type = kSlowdownStart;
  track[10].word1 = 30;
  track[20].type = kSlowdownEnd;
  const std::vector<PlotPoint> steps = limit_in_force(track);
  // The slowdown runs from cell 10 to cell 20, that is from 500 m to 1000 m; each change shows as
  // two points at the same x.
  const std::vector<PlotPoint> expected = {{0, 100}, {500, 100}, {500, 30}, {1000, 30}, {1000, 100}, {2000, 100}};
  ASSERT_EQ(steps.size(), expected.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i].x, expected[i].x) << i;
    EXPECT_EQ(steps[i].y, expected[i].y) << i;
  }
  // A slowdown faster than the limit changes nothing.
  track[10].word1 = 120;
  // At 120, above the 100 km/h limit, only the start and end points remain.
  EXPECT_EQ(limit_in_force(track).size(), 2u);
}

// ---- plot -----------------------------------------------------------------------

const tinyxml2::XMLElement* element_with_id(const tinyxml2::XMLElement* e, const std::string& id) {
  // Depth-first through e, its children and its later siblings; it returns the first match in
  // document order, or null.
  for (; e != nullptr; e = e->NextSiblingElement()) {
    const char* value = e->Attribute("id");
    if (value && id == value) return e;
    if (const auto* found = element_with_id(e->FirstChildElement(), id)) return found;
  }
  return nullptr;
}

void visit(const tinyxml2::XMLElement* e, const std::function<void(const tinyxml2::XMLElement*)>& f) {
  // Calls f on each element before its children, in document order.
  for (; e != nullptr; e = e->NextSiblingElement()) {
    f(e);
    visit(e->FirstChildElement(), f);
  }
}

/// Markers in a path: one move each.
std::size_t markers_in(const tinyxml2::XMLElement* root, const char* id) {
  const auto* e = element_with_id(root, id);
  const char* d = e ? e->Attribute("d") : nullptr;
  // Counts upper-case M only, and gives 0 when the element or its d attribute is missing.
  return d ? static_cast<std::size_t>(std::count(d, d + std::strlen(d), 'M')) : 0;
}

/// The x of every move of a path.
std::vector<double> moves_x(const tinyxml2::XMLElement* root, const char* id) {
  std::vector<double> xs;
  const auto* e = element_with_id(root, id);
  const std::string d = e && e->Attribute("d") ? e->Attribute("d") : "";
  // Matches only moves written as "M<x>," with a comma after the x.
  static const std::regex move("M(-?[0-9.]+),");
  for (auto it = std::sregex_iterator(d.begin(), d.end(), move); it != std::sregex_iterator(); ++it)
    xs.push_back(std::stod((*it)[1]));
  return xs;
}

TEST_F(AuthorTerms, PlotDrawsEachKindOfSignalWithItsOwnMarker) {
  const Outcome o = run({"plot", "Firenze_Bologna", "1536", "-o", "-"});
  ASSERT_EQ(o.status, 0) << o.err;
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(o.out.c_str(), o.out.size()), tinyxml2::XML_SUCCESS);
  const auto* root = doc.RootElement();
  // Twenty sx 1 and 25 sx 2 markers match the signal rows, with no other kind.
  EXPECT_EQ(markers_in(root, "signals"), 20u) << "sx 1";
  EXPECT_EQ(markers_in(root, "signals-sx2"), 25u);
  EXPECT_EQ(markers_in(root, "signals-other"), 0u);
  // One marker for each of the 30 signals with a dx group.
  EXPECT_EQ(markers_in(root, "signal-dx-groups"), 30u);
  // Gradients in per mille (the panel's title names the unit), each over its own stretch.
  std::vector<std::string> gradients;
  visit(root, [&](const tinyxml2::XMLElement* e) {
    if (e->Attribute("class", "gradient-value")) gradients.push_back(e->GetText() ? e->GetText() : "");
  });
  ASSERT_GE(gradients.size(), 5u);
  for (const std::string& g : gradients) {
    EXPECT_TRUE(std::regex_match(g, std::regex("[+-]?[0-9]+"))) << g;
  }
  EXPECT_GT(markers_in(root, "curves-left") + markers_in(root, "curves-right"), 10u);
  // One area for each of the 16 stations.
  EXPECT_EQ(markers_in(root, "station-areas"), 16u);
}

TEST_F(AuthorTerms, PlotOfAStretchAtAGivenSizeDrawsOnlyThatStretchInsideItsFrame) {
  const Outcome o = run({"plot", "Firenze_Bologna", "1536", "--from", "20", "--to", "30", "--size", "800x1000", "-o",
                         "-"});
  ASSERT_EQ(o.status, 0) << o.err;
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(o.out.c_str(), o.out.size()), tinyxml2::XML_SUCCESS);
  const auto* root = doc.RootElement();
  // --size 800x1000 sets the root's width and height.
  EXPECT_STREQ(root->Attribute("width"), "800");
  EXPECT_STREQ(root->Attribute("height"), "1000");
  const auto* frame = element_with_id(root, "elevation-frame");
  ASSERT_NE(frame, nullptr);
  const double left = frame->DoubleAttribute("x");
  const double right = left + frame->DoubleAttribute("width");
  EXPECT_LE(right, 800.0);
  // Signals from 20 to 30 km: 20100, 21350, 24050, 25300 (four of their cells start after 20 km).
  const std::size_t signals = markers_in(root, "signals") + markers_in(root, "signals-sx2");
  EXPECT_EQ(signals, 4u);
  for (const char* id : {"signals", "signals-sx2", "signal-dx-groups", "station-areas", "station-lines"}) {
    for (const double x : moves_x(root, id)) {
      // Markers may reach up to 5 pixels outside the frame.
      EXPECT_GE(x, left - 5.0) << id;
      EXPECT_LE(x, right + 5.0) << id;
    }
  }
  // Stations from 20 to 30 km: VAIANO at 26200 only.
  std::vector<std::string> names;
  visit(root, [&](const tinyxml2::XMLElement* e) {
    if (e->Attribute("class", "station-name")) names.push_back(e->GetText() ? e->GetText() : "");
  });
  // VAIANO, at 26200, is the only station between 20 and 30 km.
  EXPECT_EQ(names, std::vector<std::string>{"VAIANO"});
  // The axis of the stretch starts at 20 km.
  const auto* axis = element_with_id(root, "distance-axis");
  ASSERT_NE(axis, nullptr);
  const auto* first_tick = axis->FirstChildElement("text");
  ASSERT_NE(first_tick, nullptr);
  // The axis's first tick text is the stretch start in kilometres.
  EXPECT_STREQ(first_tick->GetText(), "20");
}

TEST_F(AuthorTerms, PlotOfADescriptionPairIsThePictureOfItsCompiledFiles) {
  const Outcome pair =
      run({"plot", "Firenze_Bologna_linea.txt", "Firenze_Bologna_1536-.txt", "--from", "50", "-o", "pair.svg"});
  ASSERT_EQ(pair.status, 0) << pair.err;
  const Outcome files = run({"plot", "Firenze_Bologna", "1536", "--from", "50", "-o", "files.svg"});
  ASSERT_EQ(files.status, 0) << files.err;
  const std::string drawn = test::slurp(ws() / "pair.svg");
  EXPECT_GT(drawn.size(), 10000u);
  // The descriptions and their compiled files must give byte-identical pictures for the same
  // stretch.
  EXPECT_EQ(drawn, test::slurp(ws() / "files.svg"));
  // A description that cannot be there is named.
  const Outcome missing = run({"plot", "Nowhere_linea.txt", "Firenze_Bologna_1536-.txt", "-o", "x.svg"});
  // A description that cannot be found must fail, name the file in the error, and leave no picture
  // behind.
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("Nowhere_linea.txt"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(ws() / "x.svg"));
}

TEST_F(AuthorTerms, PlotRefusesBadStretchesAndSizes) {
  for (const std::vector<std::string>& options : std::vector<std::vector<std::string>>{
           {"--from", "30", "--to", "20"}, {"--size", "800"}, {"--size", "10x10"}, {"--to", "abc"}}) {
    std::vector<std::string> args = {"plot", "Firenze_Bologna", "1536", "-o", "bad.svg"};
    args.insert(args.end(), options.begin(), options.end());
    // Each bad stretch or size is a usage error with status 2, and no file is created.
    EXPECT_EQ(run(args).status, 2) << options.back();
    EXPECT_FALSE(fs::exists(ws() / "bad.svg"));
  }
}

}  // namespace
}  // namespace sb
