// Seeing a compiled scenario: `inspect` decodes the binary files into tables
// and JSON, `plot` draws the route and its profiles as one SVG picture. The
// end-to-end tests run the real executable on the embedded scenario.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include "compiler/competition_codes.h"
#include "format/binary_decoder.h"
#include "format/binary_files.h"
#include "format/scenario_files.h"
#include "fuzz/fuzz_harness.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"
#include "text/windows1252.h"
#include "views/profile_view.h"
#include "views/route_geometry.h"
#include "views/route_map_svg.h"
#include "views/route_svg.h"
#include "views/svg_writer.h"
#include "views/view_json.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Stations 1 to 16 in order. Both the profile's table and the picture's station labels must match
// this list exactly.
const std::vector<std::string> kStationNames = {
    "FIRENZE S.M.N.", "FIRENZE RIFREDI", "FIRENZE CASTELLO", "SESTO FIORENTINO",    "CALENZANO", "PRATO",
    "VAIANO",         "VERNIO",          "PRECEDENZE",       "SAN BENEDETTO V.d.S", "GRIZZANA",  "MONZUNO-VADO",
    "PIANORO",        "BO.S.RUFFILLO",   "BIVIO CROCIALI",   "BOLOGNA C.LE"};

using test::Outcome;
using test::run_program;
using test::slurp;

// The names compile gives the embedded line and train. plot rebuilds the same pattern from a line
// name and a train number, which the Mix, Bad and Far copies below rely on.
constexpr const char* kImage = "Firenze_Bologna_linea.dat";
constexpr const char* kProfile = "Firenze_Bologna_1536.sim";
constexpr const char* kTrack = "Firenze_Bologna_1536.dat";

/// The embedded scenario written by `sources`, compiled by `compile`, then
/// inspected and plotted once for the whole suite.
class EmbeddedScenario : public ::testing::Test {
 protected:
  // Runs once for the whole suite, in this order: sources writes the description texts, compile
  // turns them into the three binary files, then inspect and plot read those. If an ASSERT fails
  // here, inspect_ or svg_ stays empty for every test.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TempDir>();
    fs::create_directories(ws());
    fs::create_directories(capture());
    ASSERT_EQ(run({"sources", "--out", "."}).status, 0);
    ASSERT_EQ(run({"compile", "Firenze_Bologna_linea.txt", "Firenze_Bologna_1536-.txt", "--out", "."}).status, 0);
    const Outcome inspected = run({"inspect", "--json", kImage, kProfile, kTrack});
    ASSERT_EQ(inspected.status, 0) << inspected.err;
    inspect_ = json::parse(inspected.out);
    const Outcome plotted = run({"plot", "Firenze_Bologna", "1536", "-o", "route.svg"});
    ASSERT_EQ(plotted.status, 0) << plotted.err;
    svg_ = slurp(ws() / "route.svg");
  }
  // Deletes the temporary folder with everything the tests left in ws.
  static void TearDownTestSuite() { dir_.reset(); }

  static fs::path ws() { return dir_->path() / "ws"; }
  static fs::path capture() { return dir_->path() / "capture"; }
  // Every command runs against ws. Files the tests create there, such as header.bin and the cut,
  // Mix, Bad and Far copies, stay for later tests of the suite until TearDownTestSuite.
  static Outcome run(const std::vector<std::string>& args) { return run_program(ws(), capture(), args); }

  // Returns the first decoded file of the given kind. Throwing instead of returning makes a
  // missing kind fail the calling test.
  static const json& file(const char* kind) {
    for (const json& f : inspect_.at("files")) {
      if (f.at("kind") == kind) return f;
    }
    throw std::runtime_error(std::string("no ") + kind + " in the inspect output");
  }

  static std::unique_ptr<test::TempDir> dir_;
  static json inspect_;
  static std::string svg_;
};

std::unique_ptr<test::TempDir> EmbeddedScenario::dir_;
json EmbeddedScenario::inspect_;
std::string EmbeddedScenario::svg_;

// ---- inspect ---------------------------------------------------------------

TEST_F(EmbeddedScenario, InspectListsTheFilesInTheOrderGiven) {
  // The files come out in argument order, as given at the inspect run in SetUpTestSuite.
  ASSERT_EQ(inspect_.at("files").size(), 3u);
  EXPECT_EQ(inspect_["files"][0]["kind"], "line-image");
  EXPECT_EQ(inspect_["files"][1]["kind"], "profile");
  EXPECT_EQ(inspect_["files"][2]["kind"], "track");
}

TEST_F(EmbeddedScenario, SixteenStationsWithNamesAndTimes) {
  const json& stations = file("profile").at("stations");
  ASSERT_EQ(stations.size(), 16u);
  for (std::size_t i = 0; i < stations.size(); ++i) {
    EXPECT_EQ(stations[i]["number"], i + 1);
    EXPECT_EQ(stations[i]["name"], kStationNames[i]);
  }
  EXPECT_EQ(stations[0]["time"], "19:10:00");
  // 19 * 3600 + 10 * 60 = 69000 s.
  EXPECT_EQ(stations[0]["time_s"], 69000);
  EXPECT_EQ(stations[15]["time"], "20:07:00");
  EXPECT_EQ(stations[1]["time"], "00:00:00");
  // Kind 12, length 500, value 6 set: the area ends 50 m further.
  EXPECT_EQ(stations[1]["kind"], 12);
  EXPECT_EQ(stations[1]["area_start_m"], 2500);
  EXPECT_EQ(stations[1]["area_end_m"], 3050);
  // An area may start before 0 m: station 1's starts at -600.
  EXPECT_EQ(stations[0]["area_start_m"], -600);
}

TEST_F(EmbeddedScenario, LineWideSettingsAndBoardTexts) {
  const json& profile = file("profile");
  const json& settings = profile.at("settings");
  EXPECT_EQ(settings["line_name"], "Firenze_Bologna");
  EXPECT_EQ(settings["train_number"], "1536");
  EXPECT_EQ(settings["line_length_m"], 97000);
  EXPECT_EQ(settings["coaches"], 12);
  EXPECT_EQ(settings["braked_mass_percent"], 135);
  EXPECT_EQ(settings["clock"], "19:09:40");
  EXPECT_EQ(settings["signal_repetition"]["codes"], 4);
  const json& boards = profile.at("indication_boards");
  ASSERT_EQ(boards.size(), 3u);
  // Boards are listed from entry 80 downward, so the three are entries 80, 79 and 78.
  EXPECT_EQ(boards[0]["entry"], 80);
  EXPECT_EQ(boards[2]["entry"], 78);
  EXPECT_EQ(boards[1]["text"], "(VIADOTTO)(SETTA   )");
}

TEST_F(EmbeddedScenario, StampsAndCompetitionCodes) {
  // Only the two identity texts are set, because the competition codes are computed from them
  // alone.
  ScenarioModel identity;
  identity.header[kLineEntry].text = "Firenze_Bologna";
  identity.header[kRepetitionEntry].text = "1536";
  EXPECT_EQ(file("profile")["format_stamp"], 610);
  EXPECT_EQ(file("track")["format_stamp"], 5121);
  // value is what the file holds and expected is what the identity gives; both must equal the
  // freshly computed code.
  EXPECT_EQ(file("profile")["competition_code"]["value"], codice_gara_st(identity));
  EXPECT_EQ(file("profile")["competition_code"]["expected"], codice_gara_st(identity));
  EXPECT_EQ(file("track")["competition_code"], codice_gara_og(identity));
}

TEST_F(EmbeddedScenario, FortyFiveSignalsAndOneSlowdown) {
  const json& track = file("track");
  // 104001 image points span 104000 m, which is 2080 steps of 50 m and so 2081 cells. The
  // truncation and Mix tests build on this count.
  EXPECT_EQ(track["cells"], 2081);
  EXPECT_EQ(track["cell_counts"]["signal"], 45);
  int signals = 0;
  std::map<int, int> abbattimento;  // cell -> value
  for (const json& cell : track.at("objects")) {
    signals += cell["type_name"] == "signal";
    // Cells of type 12 are collected with their first word as the value.
    if (cell["type"] == 12) abbattimento[cell["index"]] = cell["words"][0];
  }
  EXPECT_EQ(signals, 45);
  const json& slowdowns = track.at("slowdowns");
  ASSERT_EQ(slowdowns.size(), 1u);
  // At 50 m a cell, the start lies at 1418 * 50 = 70900 m, which the text listing shows.
  EXPECT_EQ(slowdowns[0]["start_cell"], 1418);
  EXPECT_EQ(slowdowns[0]["end_cell"], 1438);
  EXPECT_EQ(slowdowns[0]["warning_cell"], 1394);
  EXPECT_EQ(slowdowns[0]["speed_kmh"], 30);
  // The post-pass points of the slowdown, all with the value 180.
  EXPECT_EQ(abbattimento,
            (std::map<int, int>{{1381, 180}, {1400, 180}, {1405, 180}, {1413, 180}, {1426, 180}, {1434, 180}}));
}

TEST_F(EmbeddedScenario, SpeedAndGradientRuns) {
  const json& speed = file("track").at("profiles").at("speed_limit");
  ASSERT_GE(speed.size(), 3u);
  EXPECT_EQ(speed[0]["first_cell"], 0);
  // A run's first and last cells are inclusive, and the next run starts at last + 1.
  EXPECT_EQ(speed[0]["last_cell"], 17);
  EXPECT_EQ(speed[0]["value"], 30);
  EXPECT_EQ(speed[1]["first_cell"], 18);
  EXPECT_EQ(speed[1]["value"], 120);
  const json& before_last = speed[speed.size() - 2];
  EXPECT_EQ(before_last["first_cell"], 1920);
  EXPECT_EQ(before_last["last_cell"], 2077);
  EXPECT_EQ(before_last["value"], 30);
  EXPECT_EQ(speed.back()["first_cell"], 2078);
  // From cell 2078 to the last, the speed limit is 0.
  EXPECT_EQ(speed.back()["value"], 0);

  const json& gradient = file("track").at("profiles").at("gradient");
  EXPECT_EQ(gradient[0]["value"], 2);
  // Raw gradients carry an offset of 100: 102 is +2 per mille, just as 110 and 90 are +10 and -10
  // in the RouteGeometry test.
  EXPECT_EQ(gradient[0]["raw"], 102);
  EXPECT_EQ(gradient.back()["first_cell"], 2078);  // never filled: no gradient at all
  EXPECT_TRUE(gradient.back()["value"].is_null());
}

TEST_F(EmbeddedScenario, LineImagePointsLengthAndKinds) {
  const json& image = file("line-image");
  // Each point holds an x and a y value. 2 * 104001 = 208002 values, split into 4 whole, 4 empty
  // and 207994 real.
  EXPECT_EQ(image["points"], 104001);
  EXPECT_EQ(image["drawn_points"], 103999);
  EXPECT_EQ(image["value_kinds"]["whole"], 4);
  EXPECT_EQ(image["value_kinds"]["empty"], 4);
  EXPECT_EQ(image["value_kinds"]["real"], 2 * 103999 - 4);
  // Every step is at least one metre long (curves lengthen it a little).
  const double length = image["length_m"];
  // 103999 drawn points make 103998 steps of at least one metre each. The 2% ceiling leaves room
  // for curves.
  EXPECT_GE(length, 103998.0);
  EXPECT_LT(length, 103998.0 * 1.02);
  EXPECT_EQ(image["bounding_box"]["min_y"], 0.0);
}

TEST_F(EmbeddedScenario, TextListingNamesCellTypes) {
  // Listing rows give the cell index, its position in metres (1418 * 50 = 70900) and the name of
  // the cell type.
  const Outcome o = run({"inspect", kTrack});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("\n  1418     70900  slowdown start"), std::string::npos) << o.out.substr(0, 2000);
  EXPECT_NE(o.out.find("\n  1394     69700  slowdown warning"), std::string::npos);
  const Outcome p = run({"inspect", kProfile});
  ASSERT_EQ(p.status, 0) << p.err;
  for (const std::string& name : kStationNames) EXPECT_NE(p.out.find(name), std::string::npos) << name;
  EXPECT_NE(p.out.find("19:10:00  FIRENZE S.M.N."), std::string::npos);
}

TEST_F(EmbeddedScenario, KindOptionOverridesTheName) {
  // header.bin holds the profile's bytes under a name that tells no kind.
  fs::copy_file(ws() / kProfile, ws() / "header.bin", fs::copy_options::overwrite_existing);
  const Outcome told = run({"inspect", "--json", "--kind", "profile", "header.bin"});
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_EQ(json::parse(told.out)["files"][0]["stations"].size(), 16u);

  // Without --kind the name gives nothing to go by: usage status 2 and a hint naming the option.
  // An unknown kind is refused the same way.
  const Outcome untold = run({"inspect", "header.bin"});
  EXPECT_EQ(untold.status, 2);
  EXPECT_NE(untold.err.find("--kind"), std::string::npos) << untold.err;
  EXPECT_EQ(run({"inspect", "--kind", "picture", kTrack}).status, 2);
}

struct Refusal {
  const char* label;
  const char* file;
  std::size_t keep;  // bytes kept of the real file
  const char* offset_text;
};

TEST_F(EmbeddedScenario, TruncatedFilesAreRefusedWithFileAndOffset) {
  const Refusal cases[] = {
      {"track", "cut_1536.dat", 31214, "at offset 31200: expected 15 bytes"},
      {"profile", "cut_1536.sim", 3250, "at offset 3247: expected 4 bytes (number 4 of header entry 86)"},
      {"line image", "cut_linea.dat", 2079963, "at offset 2079962: expected 2 bytes"},
  };
  const std::string sources[] = {kTrack, kProfile, kImage};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string bytes = slurp(ws() / sources[i]);
    std::ofstream(ws() / cases[i].file, std::ios::binary) << bytes.substr(0, cases[i].keep);
    const Outcome o = run({"inspect", cases[i].file});
    EXPECT_EQ(o.status, 1) << cases[i].label;
    EXPECT_EQ(o.out, "") << cases[i].label;
    // rfind at 0 checks that the message starts with the file name and the offset, and the next
    // check allows one line only.
    EXPECT_EQ(o.err.rfind(std::string(cases[i].file) + ": " + cases[i].offset_text, 0), 0u) << o.err;
    EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  }
  const Outcome missing = run({"inspect", "nothing_here.dat"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nothing_here.dat"), std::string::npos);
}

// ---- plot ------------------------------------------------------------------

const tinyxml2::XMLElement* find_by_id(const tinyxml2::XMLElement* e, const std::string& id) {
  for (; e != nullptr; e = e->NextSiblingElement()) {
    const char* value = e->Attribute("id");
    if (value && id == value) return e;
    if (const auto* found = find_by_id(e->FirstChildElement(), id)) return found;
  }
  return nullptr;
}

// Visits e and its subtree, then each later sibling with its own subtree. Passing
// FirstChildElement leaves the element itself out.
void collect(const tinyxml2::XMLElement* e, const std::function<void(const tinyxml2::XMLElement*)>& visit) {
  for (; e != nullptr; e = e->NextSiblingElement()) {
    visit(e);
    collect(e->FirstChildElement(), visit);
  }
}

// A missing attribute counts nothing. Callers count commas for coordinate pairs and M for markers.
std::size_t count_char(const char* text, char c) { return text ? std::count(text, text + std::strlen(text), c) : 0; }

TEST_F(EmbeddedScenario, PictureIsWellFormedAndStandalone) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg_.c_str(), svg_.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  const tinyxml2::XMLElement* root = doc.RootElement();
  ASSERT_STREQ(root->Name(), "svg");
  EXPECT_STREQ(root->Attribute("xmlns"), "http://www.w3.org/2000/svg");
  // Standalone here means no href attribute of any kind, no url( reference and no image element
  // anywhere.
  bool external = false;
  collect(root, [&](const tinyxml2::XMLElement* e) {
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
      external = external || std::string(a->Name()).find("href") != std::string::npos ||
                 std::string(a->Value()).find("url(") != std::string::npos;
    }
    external = external || std::string(e->Name()) == "image";
  });
  EXPECT_FALSE(external);
  EXPECT_LT(svg_.size(), 500u * 1024);
}

TEST_F(EmbeddedScenario, PictureHasTheRouteStationsAndProfiles) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg_.c_str(), svg_.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* root = doc.RootElement();

  const auto* route = find_by_id(root, "route");
  ASSERT_NE(route, nullptr);
  EXPECT_STREQ(route->Name(), "polyline");
  // Each polyline point is written as x,y, so the commas count the points.
  EXPECT_GT(count_char(route->Attribute("points"), ','), 500u);

  std::vector<std::string> labels;
  collect(root, [&](const tinyxml2::XMLElement* e) {
    const char* cls = e->Attribute("class");
    if (cls && std::string(cls) == "station-label") labels.push_back(e->GetText() ? e->GetText() : "");
  });
  EXPECT_EQ(labels, kStationNames);

  for (const char* id : {"elevation", "speed-limit"}) {
    const auto* path = find_by_id(root, id);
    ASSERT_NE(path, nullptr) << id;
    EXPECT_STREQ(path->Name(), "path");
    EXPECT_GT(count_char(path->Attribute("d"), ','), 20u) << id;
  }
  // One marker per signal, by its kind: sx 1 or sx 2.
  std::size_t signals = 0;
  for (const char* id : {"signals", "signals-sx2", "signals-other"}) {
    const auto* kind = find_by_id(root, id);
    // A missing signal group adds nothing; the three together must hold all 45 markers.
    if (kind) signals += count_char(kind->Attribute("d"), 'M');
  }
  EXPECT_EQ(signals, 45u) << "one marker per signal";
  for (const char* id : {"slowdown-warnings", "slowdown-starts", "slowdown-ends"}) {
    const auto* path = find_by_id(root, id);
    ASSERT_NE(path, nullptr) << id;
    EXPECT_EQ(count_char(path->Attribute("d"), 'M'), 1u) << id;
  }
  for (const char* id : {"mountain-kind-1", "abbattimento-points", "speed-boards", "indication-boards", "legend"}) {
    EXPECT_NE(find_by_id(root, id), nullptr) << id;
  }
}

TEST_F(EmbeddedScenario, PlotRefusesBadNamesAndMissingFiles) {
  // A name with a path part, or a missing train number, is a usage error (status 2). A missing
  // file gives status 1, names the file and leaves no picture behind.
  EXPECT_EQ(run({"plot", "../Firenze_Bologna", "1536"}).status, 2);
  EXPECT_EQ(run({"plot", "Firenze_Bologna"}).status, 2);
  const Outcome missing = run({"plot", "Firenze_Bologna", "9999"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Firenze_Bologna_9999.sim"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(ws() / "Firenze_Bologna_9999.svg"));
}

TEST_F(EmbeddedScenario, PlotRefusesFilesOfDifferentRoutes) {
  fs::copy_file(ws() / kImage, ws() / "Mix_linea.dat", fs::copy_options::overwrite_existing);
  fs::copy_file(ws() / kProfile, ws() / "Mix_1.sim", fs::copy_options::overwrite_existing);
  // Mix_1.dat keeps only the first 2000 cells, 2000 * 15 bytes, fewer than the 2081 that the
  // copied 104001-point image requires.
  std::ofstream(ws() / "Mix_1.dat", std::ios::binary) << slurp(ws() / kTrack).substr(0, 2000 * 15);
  const Outcome o = run({"plot", "Mix", "1"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Mix_1.dat: at offset 0: expected 2081 cells to match the 104001 points of Mix_linea.dat, "
                       "found 2000"),
            std::string::npos)
      << o.err;
  EXPECT_FALSE(fs::exists(ws() / "Mix_1.svg"));
}

// ---- pieces of the picture, in memory --------------------------------------

TEST(RouteGeometry, ElevationClimbsByTheGradientOfEachCell) {
  std::vector<TrackCell> track(40);
  // 110 is +10 per mille, and 50 m * 0.010 = 0.5 m per cell. Twenty cells climb 10 m, reached at x
  // = 20 * 50 = 1000 m.
  for (int i = 0; i < 20; ++i) track[i].gradient = 110;  // +10 per mille: 0.5 m per cell
  for (int i = 20; i < 30; ++i) track[i].gradient = 90;  // -10 per mille
  // Cells 30 to 39 were never given a gradient: level.
  const std::vector<PlotPoint> e = elevation_profile(track);
  // One point per cell boundary: 40 cells give 41 points.
  ASSERT_EQ(e.size(), 41u);
  EXPECT_DOUBLE_EQ(e[20].x, 1000.0);
  EXPECT_DOUBLE_EQ(e[20].y, 10.0);
  // Ten cells at -10 per mille fall 5 m, from 10 to 5, and the level cells keep 5.
  EXPECT_DOUBLE_EQ(e[30].y, 5.0);
  EXPECT_DOUBLE_EQ(e[40].y, 5.0);
}

TEST(RouteGeometry, ColumnsKeepTheExtremes) {
  std::vector<PlotPoint> series;
  // Spikes at x = 4321 (99) and x = 777 (-5) on an otherwise flat series of 1.
  for (int i = 0; i < 10000; ++i)
    series.push_back({static_cast<double>(i), i == 4321 ? 99.0 : (i == 777 ? -5.0 : 1.0)});
  const std::vector<PlotPoint> reduced = reduce_to_columns(series, 100.0);
  // At most four points per column over 100 columns. The extremes, the last point and the x order
  // must all survive the reduction.
  EXPECT_LE(reduced.size(), 4u * 100);
  const auto [low, high] =
      std::minmax_element(reduced.begin(), reduced.end(), [](PlotPoint a, PlotPoint b) { return a.y < b.y; });
  EXPECT_EQ(high->y, 99.0);
  EXPECT_EQ(high->x, 4321.0);
  EXPECT_EQ(low->y, -5.0);
  EXPECT_EQ(reduced.back().x, 9999.0);
  EXPECT_TRUE(std::is_sorted(reduced.begin(), reduced.end(), [](PlotPoint a, PlotPoint b) { return a.x < b.x; }));
}

TEST(RouteGeometry, NiceSteps) {
  struct Case {
    double span;
    int target;
    double step;
  };
  // Each expected step is the smallest of 1, 2 or 5 times a power of ten at least span / target.
  // For example, 104.05 / 12 ≈ 8.67 gives 10, 300 / 4 = 75 gives 100 and 0.9 / 4 = 0.225 gives
  // 0.5, while a zero span gets 1.
  for (const Case& c : {Case{104.05, 12, 10.0}, Case{1007.0, 12, 100.0}, Case{300.0, 4, 100.0}, Case{10.0, 4, 5.0},
                        Case{0.9, 4, 0.5}, Case{0.0, 4, 1.0}}) {
    EXPECT_DOUBLE_EQ(nice_step(c.span, c.target), c.step) << c.span;
  }
}

// A label on the left ends at x, so its left edge is x minus its width.
double label_left(const MapLabel& l) { return l.on_left ? l.x - l.width : l.x; }

TEST(RouteMap, CrowdedLabelsDoNotOverlapAndStayInside) {
  const LabelBounds bounds{100.0, 100.0, 1200.0, 400.0};
  // Eight labels of width 80 all on one point, so placement has to spread them.
  std::vector<MapLabel> labels(8, MapLabel{{500.0, 300.0}, 0.0, 0.0, 80.0, false, false});
  labels[6].point = {1180.0, 300.0};  // no room on the right
  labels[7].point = {500.0, 395.0};   // at the bottom edge
  place_labels(labels, bounds);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const MapLabel& a = labels[i];
    ASSERT_TRUE(a.shown) << i;
    EXPECT_GE(label_left(a), bounds.left) << i;
    EXPECT_LE(label_left(a) + a.width, bounds.right) << i;
    // A text is taken to reach 10 above its baseline and 3 below. Two labels that overlap across
    // must therefore be at least 13 apart vertically.
    EXPECT_GE(a.y - 10.0, bounds.top) << i;
    EXPECT_LE(a.y + 3.0, bounds.bottom) << i;
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      const MapLabel& b = labels[j];
      const bool across = label_left(a) < label_left(b) + b.width && label_left(b) < label_left(a) + a.width;
      EXPECT_FALSE(across && std::abs(a.y - b.y) < 13.0) << i << " and " << j;
    }
  }
  // At 1180, a width of 80 would pass the right bound at 1200, so label 6 goes to the left.
  EXPECT_TRUE(labels[6].on_left);
  // A lone label sits right beside its point.
  std::vector<MapLabel> lone(1, MapLabel{{500.0, 300.0}, 0.0, 0.0, 80.0, false, false});
  place_labels(lone, bounds);
  // A lone label sits 7 to the right of its point and 4 below it.
  EXPECT_EQ(lone[0].x, 507.0);
  EXPECT_EQ(lone[0].y, 304.0);
  EXPECT_FALSE(lone[0].on_left);
}

TEST(RouteMap, LabelWithoutRoomIsNotShown) {
  // Room for two lines only: the third label has nowhere to go.
  const LabelBounds bounds{0.0, 290.0, 1000.0, 320.0};
  std::vector<MapLabel> labels(5, MapLabel{{500.0, 300.0}, 0.0, 0.0, 80.0, false, false});
  place_labels(labels, bounds);
  const auto shown = std::count_if(labels.begin(), labels.end(), [](const MapLabel& l) { return l.shown; });
  // The test expects four of the five labels to find a place in this band.
  EXPECT_EQ(shown, 4);
}

TEST(Windows1252, TextsBecomeUtf8) {
  // 0xC0 becomes U+00C0, two bytes in UTF-8.
  EXPECT_EQ(windows1252_to_utf8("CITT\xC0"), "CITT\xC3\x80");
  EXPECT_EQ(windows1252_to_utf8("\x80"), "\xE2\x82\xAC");          // euro sign
  EXPECT_EQ(windows1252_to_utf8("\x92"), "\xE2\x80\x99");          // right single quote
  // 0x81 and 0x9D have no Windows-1252 character, so they map to U+0081 and U+009D.
  EXPECT_EQ(windows1252_to_utf8("\x81\x9D"), "\xC2\x81\xC2\x9D");  // undefined bytes kept as controls
  EXPECT_EQ(windows1252_to_utf8("\xFF"), "\xC3\xBF");
}

TEST(InspectProfile, NamesAreUtf8InJsonAndStationsStopBelowTheBoards) {
  ScenarioHeader header{};
  header[1].text = "CITT\xC0 ALTA";
  header[1].byte1 = 12;
  // -3661 s = -(3600 + 60 + 1), written as -01:01:01.
  header[1].number4 = -3661;
  header[2].text = "\x80 STAZIONE";
  header[2].number3 = 500;
  header[80].text = "(GALLERIA)";
  header[79].text = "(PONTE)";
  // Dumping before parsing makes the test fail if any text were not valid UTF-8, since
  // nlohmann::json's dump throws on invalid UTF-8 by default.
  const json j = json::parse(profile_json("p.sim", header).dump());
  // Only entries 1 and 2 count as stations; entries 79 and 80 are boards, listed from 80 down.
  ASSERT_EQ(j["stations"].size(), 2u);
  EXPECT_EQ(j["stations"][0]["name"], "CITT\xC3\x80 ALTA");
  EXPECT_EQ(j["stations"][0]["time"], "-01:01:01");
  EXPECT_EQ(j["stations"][1]["name"], "\xE2\x82\xAC STAZIONE");
  ASSERT_EQ(j["indication_boards"].size(), 2u);
  EXPECT_EQ(j["indication_boards"][1]["entry"], 79);
}

TEST(RoutePicture, HostileValuesStillGiveAWellFormedPicture) {
  ScenarioFiles files;
  // NaN, a huge value, a whole number and an empty value for x, with an infinite y, all in one
  // grid.
  files.grid.x = {{ValueKind::kReal, std::nan("")}, {ValueKind::kReal, 1e308}, {ValueKind::kWhole, -5}, {}};
  files.grid.y = {{ValueKind::kReal, 0.0},
                  {ValueKind::kReal, -std::numeric_limits<double>::infinity()},
                  {ValueKind::kWhole, 7},
                  {}};
  files.header[kLineEntry].text = "<&\"'>\x01\x81";
  // 70000 % 65536 = 4464 letters, followed by a control byte and markup characters.
  files.header[1].text = std::string(70000 % 65536, 'A') + "\x02<b>";
  files.header[1].number3 = -5000;
  files.header[2].text = "FAR";
  // A station at the largest 32-bit position.
  files.header[2].number3 = std::numeric_limits<std::int32_t>::max();
  files.track.assign(3, TrackCell{});
  files.track[0] = {200, 1, 2, 3, 4, 5, 6, 7, 255, 255, 255};
  files.track[1] = {kSlowdownStart, -32768, 0, 0, 0, 0, 0, 3, 255, 1, 0};
  files.track[2] = {kSignal, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0};
  const std::string svg = render_route_svg(files);
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  // No nan or inf may reach any coordinate.
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  EXPECT_LT(svg.size(), 200u * 1024);
}

/// A model on the longest line the format allows: a winding route plan of
/// 1007001 points, a station every 14 km, a signal every 1000 m, gradients
/// and speed limits changing every cell.
ScenarioFiles longest_line() {
  // One point per metre.
  const std::size_t points = kMaxGridPoints;
  Grid grid;
  grid.x.assign(points, {});
  grid.y.assign(points, {});
  // Turns one way, then the other, every 20 km, as the route plan's own
  // curve steps do: no trigonometry, so the million points come cheap.
  double x = 0.0, y = 0.0, dx = 0.0, dy = 1.0;
  // The last two points stay empty, like the two undrawn points of the embedded image.
  for (std::size_t m = 0; m + 2 < points; ++m) {
    const double k = (m / 20000) % 2 == 0 ? 0.00005 : -0.00005;
    // A first-order turn by k radians: (dx, dy) becomes (dx + k dy, dy - k dx). Each step the
    // length grows by sqrt(1 + k²), about one part in 800 million, so steps stay close to one
    // metre.
    const double turned_x = dx + k * dy;
    dy -= k * dx;
    dx = turned_x;
    x += dx;
    y += dy;
    grid.x.set(m, {ValueKind::kReal, x});
    grid.y.set(m, {ValueKind::kReal, y});
  }
  ScenarioFiles files;
  files.header[kLineEntry].text = "Lunga";
  files.header[kRepetitionEntry].text = "1";
  // 70 stations 14000 m apart reach 980000 m.
  for (int j = 1; j <= 70; ++j) {
    files.header[j].text = "STAZIONE " + std::to_string(j);
    files.header[j].number3 = 14000 * j;
  }
  files.track.assign(kMaxTrackCells, TrackCell{});
  for (std::size_t i = 0; i < files.track.size(); ++i) {
    // Raw 88 to 112 is -12 to +12 per mille after the offset of 100. Speeds 20 to 26 and mountain
    // kinds 0 to 2 change every cell, and a signal every 20 cells is one per 1000 m.
    files.track[i].gradient = static_cast<std::uint8_t>(100 + (i % 25) - 12);
    files.track[i].speed_limit = static_cast<std::uint8_t>(20 + i % 7);
    files.track[i].mountain_kind = static_cast<std::uint8_t>(i % 3);
    if (i % 20 == 0) files.track[i].type = kSignal;
  }
  // Through the writer and the decoder, as the files on disk would be.
  files.grid = decode_line_image(encode_line_image(grid), "Lunga_linea.dat");
  files.track = decode_track(encode_track(files.track), "Lunga_1.dat");
  return files;
}

TEST(RoutePicture, LongestLineStaysSmallAndWellFormed) {
  const std::string svg = render_route_svg(longest_line());
  // Under 3 MiB although the route has about a million points; the polyline keeps at most 6002
  // commas.
  EXPECT_LT(svg.size(), 3u * 1024 * 1024);
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  const auto* route = find_by_id(doc.RootElement(), "route");
  ASSERT_NE(route, nullptr);
  EXPECT_LE(count_char(route->Attribute("points"), ','), 6002u);
  EXPECT_GT(count_char(route->Attribute("points"), ','), 100u);
  std::size_t labels = 0;
  collect(doc.RootElement(), [&](const tinyxml2::XMLElement* e) {
    const char* cls = e->Attribute("class");
    labels += cls && std::string(cls) == "station-label";
  });
  // All 70 station labels must be placed.
  EXPECT_EQ(labels, 70u);
}

// ---- What is drawn lies where it belongs ----------------------------------------

/// A box on the page, grown point by point.
struct Box {
  // Starts inverted, so the first add sets all four edges; left > right marks the box as empty.
  double left = std::numeric_limits<double>::infinity();
  double top = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();

  void add(double x, double y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  void add(const Box& b) {
    // Adding an empty box would add its infinities.
    if (b.empty()) return;
    add(b.left, b.top);
    add(b.right, b.bottom);
  }
  bool empty() const { return left > right; }
  // An empty box counts as inside anything, so an element with nothing to measure passes.
  bool inside(const Box& outer, double slack) const {
    return empty() || (left >= outer.left - slack && right <= outer.right + slack && top >= outer.top - slack &&
                       bottom <= outer.bottom + slack);
  }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.left << ", " << b.top << " to " << b.right << ", " << b.bottom << "]";
}

double number_attribute(const tinyxml2::XMLElement* e, const char* name) {
  const char* text = e->Attribute(name);
  // A missing attribute reads as 0.
  return text ? std::strtod(text, nullptr) : 0.0;
}

/// The points a path's data passes through: M, L, H, V, Z and arcs, absolute
/// and relative, as the picture writes them. An arc counts its radius around
/// its end point, which covers the little discs of the signals.
Box path_box(const std::string& d) {
  Box box;
  double x = 0.0, y = 0.0, start_x = 0.0, start_y = 0.0;
  char command = 'M';
  const char* p = d.c_str();
  // Skips spaces and commas, reads one number and moves p past it.
  auto number = [&p]() {
    while (*p == ' ' || *p == ',') ++p;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    p = end;
    return v;
  };
  while (*p != '\0') {
    while (*p == ' ' || *p == ',') ++p;
    if (*p == '\0') break;
    // A letter changes the command; otherwise the numbers repeat the previous command, as SVG path
    // data allows.
    if (std::isalpha(static_cast<unsigned char>(*p))) command = *p++;
    const bool relative = std::islower(static_cast<unsigned char>(command));
    switch (std::toupper(static_cast<unsigned char>(command))) {
      case 'M':
      case 'L': {
        const double a = number(), b = number();
        x = relative ? x + a : a;
        y = relative ? y + b : b;
        if (std::toupper(static_cast<unsigned char>(command)) == 'M') {
          start_x = x;
          start_y = y;
          command = relative ? 'l' : 'L';  // pairs after a move are lines
        }
        break;
      }
      case 'H': x = relative ? x + number() : number(); break;
      case 'V': y = relative ? y + number() : number(); break;
      case 'A': {
        // The picture draws circular arcs only: the whole circle bounds the arc,
        // for either of the two centres its end points allow.
        const double r = number();
        // Skips ry, the x-axis rotation and the two flags; rx alone serves as the radius.
        number(), number(), number(), number();
        const double a = number(), b = number();
        const double to_x = relative ? x + a : a;
        const double to_y = relative ? y + b : b;
        const double half = std::hypot(to_x - x, to_y - y) / 2.0;
        // off scales the chord, which is 2 * half long, to the distance sqrt(r² - half²) from its
        // midpoint to each centre. In M1,2a3.5,3.5 0 1,0 7,0 the chord is 7, half is 3.5 and off
        // is 0, so the centre is (4.5, 2) and the box runs from y -1.5 to 5.5.
        const double off = half > 0.0 ? std::sqrt(std::max(0.0, r * r - half * half)) / (2.0 * half) : 0.0;
        for (const double side : {-1.0, 1.0}) {
          const double cx = (x + to_x) / 2.0 - side * off * (to_y - y);
          const double cy = (y + to_y) / 2.0 + side * off * (to_x - x);
          box.add(cx - r, cy - r);
          box.add(cx + r, cy + r);
        }
        x = to_x;
        y = to_y;
        break;
      }
      case 'Z':
        x = start_x;
        y = start_y;
        break;
      // An unknown command fails the test and returns the box built so far.
      default: ADD_FAILURE() << "path command " << command << " in " << d; return box;
    }
    box.add(x, y);
  }
  return box;
}

/// The box of one element on its own (a text is its anchor point).
Box element_box(const tinyxml2::XMLElement* e) {
  const std::string name = e->Name();
  Box box;
  // A width in percent is the page background. Reading 100% as 100 would give a wrong box, so it
  // is left out.
  if (name == "rect" &&
      std::string(e->Attribute("width") ? e->Attribute("width") : "").find('%') == std::string::npos) {
    box.add(number_attribute(e, "x"), number_attribute(e, "y"));
    box.add(number_attribute(e, "x") + number_attribute(e, "width"),
            number_attribute(e, "y") + number_attribute(e, "height"));
  } else if (name == "circle") {
    const double r = number_attribute(e, "r");
    box.add(number_attribute(e, "cx") - r, number_attribute(e, "cy") - r);
    box.add(number_attribute(e, "cx") + r, number_attribute(e, "cy") + r);
  } else if (name == "line") {
    box.add(number_attribute(e, "x1"), number_attribute(e, "y1"));
    box.add(number_attribute(e, "x2"), number_attribute(e, "y2"));
  } else if (name == "polyline") {
    std::istringstream points(e->Attribute("points"));
    double px = 0.0, py = 0.0;
    char comma = 0;
    while (points >> px >> comma >> py) box.add(px, py);
  } else if (name == "path") {
    box.add(path_box(e->Attribute("d") ? e->Attribute("d") : ""));
  } else if (name == "text") {
    // A text's width isn't known here, so labels are checked by their anchor alone.
    box.add(number_attribute(e, "x"), number_attribute(e, "y"));
  }
  return box;
}

/// The box of an element and everything inside it.
Box subtree_box(const tinyxml2::XMLElement* e) {
  Box box = element_box(e);
  collect(e->FirstChildElement(), [&box](const tinyxml2::XMLElement* child) { box.add(element_box(child)); });
  return box;
}

/// Each panel of the picture and what must stay inside it.
struct PanelRule {
  std::vector<std::string> ids;  ///< drawn elements (with everything inside them)
  std::string panel;             ///< the frame they belong in
};

/// Checks a whole picture: the page, the three framed panels, the lanes
/// between the speed panel and the distance axis, the legend below.
void expect_everything_inside_its_panel(const std::string& svg) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* root = doc.RootElement();
  Box page;
  page.add(0.0, 0.0);
  page.add(number_attribute(root, "width"), number_attribute(root, "height"));
  // First, every element must lie on the page, from 0,0 to the root's width and height.
  collect(root->FirstChildElement(), [&](const tinyxml2::XMLElement* e) {
    EXPECT_TRUE(element_box(e).inside(page, 0.0)) << e->Name() << " " << element_box(e) << " off the page " << page;
  });

  const auto frame = [&](const char* id) {
    const auto* e = find_by_id(root, id);
    EXPECT_NE(e, nullptr) << id;
    // A missing frame fails the test and yields an empty box.
    return e ? element_box(e) : Box{};
  };
  const PanelRule rules[] = {
      {{"route", "map-stations"}, "map-frame"},
      {{"elevation", "elevation-area", "mountain-shading", "gradient-values"}, "elevation-frame"},
      {{"speed-limit", "slowdown-speeds"}, "speed-frame"},
  };
  for (const PanelRule& rule : rules) {
    const Box panel = frame(rule.panel.c_str());
    for (const std::string& id : rule.ids) {
      const auto* e = find_by_id(root, id);
      if (e == nullptr) continue;  // nothing of that kind in this scenario
      // The slowdown speeds write their number just above their line.
      const auto* line = id == "slowdown-speeds" ? e->FirstChildElement("path") : e;
      if (line == nullptr) continue;
      const Box drawn = line == e ? subtree_box(e) : element_box(line);
      EXPECT_TRUE(drawn.inside(panel, 0.0)) << id << " " << drawn << " outside " << rule.panel << " " << panel;
    }
  }

  // The lanes: below the speed panel, above the distance axis, across the plot.
  const Box speed = frame("speed-frame");
  const auto* axis_group = find_by_id(root, "distance-axis");
  ASSERT_NE(axis_group, nullptr);
  double axis_y = 0.0;
  collect(axis_group->FirstChildElement(), [&](const tinyxml2::XMLElement* e) {
    // Attribute with a value returns non-null only on that exact value. The axis's own line is the
    // child stroked #333, and the top of its path gives the axis y.
    if (e->Attribute("stroke", "#333")) axis_y = path_box(e->Attribute("d")).top;
  });
  Box lanes;
  // The lanes span the speed panel's width, from its bottom down to the distance axis.
  lanes.add(speed.left, speed.bottom);
  lanes.add(speed.right, axis_y);
  for (const char* id :
       {"signals", "signals-sx2", "signals-other", "signal-dx-groups", "slowdown-warnings", "slowdown-starts",
        "slowdown-ends", "abbattimento-points", "speed-boards", "indication-boards", "mountain-kind-1",
        "mountain-kind-2", "mountain-kind-3", "curves-left", "curves-right"}) {
    const auto* e = find_by_id(root, id);
    if (e == nullptr) continue;
    // A marker is centred on its cell: half a marker may stand past either end.
    EXPECT_TRUE(subtree_box(e).inside(lanes, 5.0)) << id << " " << subtree_box(e) << " outside the lanes " << lanes;
  }
  const auto* legend = find_by_id(root, "legend");
  ASSERT_NE(legend, nullptr);
  EXPECT_GT(subtree_box(legend).top, axis_y) << "the legend lies below the distance axis";
  EXPECT_TRUE(subtree_box(legend).inside(page, 0.0));
}

TEST_F(EmbeddedScenario, EveryDrawnElementLiesInsideItsPanel) { expect_everything_inside_its_panel(svg_); }

TEST(RoutePicture, OnTheLongestLineEveryDrawnElementLiesInsideItsPanel) {
  expect_everything_inside_its_panel(render_route_svg(longest_line()));
}

TEST(RoutePicture, ABoxCheckFindsARouteOutsideItsFrame) {
  // The check itself must be able to fail.
  const std::string svg = std::string("<svg width=\"100\" height=\"100\"><rect id=\"map-frame\" x=\"10\" y=\"10\" ") +
                          "width=\"50\" height=\"50\"/><polyline id=\"route\" points=\"20,20 70,30\"/></svg>";
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg.c_str()), tinyxml2::XML_SUCCESS);
  const Box frame = element_box(find_by_id(doc.RootElement(), "map-frame"));
  EXPECT_FALSE(subtree_box(find_by_id(doc.RootElement(), "route")).inside(frame, 0.0));
  // This path traces exactly the rectangle from 1,2 to 5,12, so it fits even with no slack.
  EXPECT_TRUE(path_box("M1,2h4v10h-4z").inside(Box{1, 2, 5, 12}, 0.0));
  // The arc's circle reaches y 5.5, well below this box's bottom at 2.
  EXPECT_FALSE(path_box("M1,2a3.5,3.5 0 1,0 7,0").inside(Box{1, 2, 8, 2}, 0.0));
}

/// The part of a marker's path data after its first move: its shape.
std::string marker_shape(const char* d) {
  const std::string text = d ? d : "";
  // The shape starts at the first drawing command and ends before the next M. Two markers of one
  // kind therefore compare equal wherever they stand.
  const std::size_t shape = text.find_first_of("aAlLhHvV");
  const std::size_t next = text.find('M', 1);
  return shape == std::string::npos ? ""
                                    : text.substr(shape, next == std::string::npos ? std::string::npos : next - shape);
}

TEST_F(EmbeddedScenario, TheLegendShowsASymbolForEveryMarkerKindDrawn) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg_.c_str(), svg_.size()), tinyxml2::XML_SUCCESS);
  const auto* legend = find_by_id(doc.RootElement(), "legend");
  ASSERT_NE(legend, nullptr);
  std::vector<const tinyxml2::XMLElement*> symbols;
  collect(legend->FirstChildElement(), [&](const tinyxml2::XMLElement* e) {
    if (std::string(e->Name()) != "text") symbols.push_back(e);
  });
  std::size_t kinds = 0;
  for (const char* id :
       {"signals", "signals-sx2", "signals-other", "signal-dx-groups", "slowdown-warnings", "slowdown-starts",
        "slowdown-ends", "abbattimento-points", "speed-boards", "indication-boards", "mountain-kind-1",
        "mountain-kind-2", "mountain-kind-3"}) {
    const auto* drawn = find_by_id(doc.RootElement(), id);
    if (drawn == nullptr) continue;
    ++kinds;
    // Mountain bands are drawn as paths but shown in the legend as a rect of the same fill.
    const bool band = std::string(drawn->Name()) == "path" && std::string(id).rfind("mountain", 0) == 0;
    const bool shown = std::any_of(symbols.begin(), symbols.end(), [&](const tinyxml2::XMLElement* s) {
      // Attribute with a value is non-null only when the fill matches.
      if (!s->Attribute("fill", drawn->Attribute("fill"))) return false;
      if (band) return std::string(s->Name()) == "rect";
      return std::string(s->Name()) == "path" && marker_shape(s->Attribute("d")) == marker_shape(drawn->Attribute("d"));
    });
    EXPECT_TRUE(shown) << "no symbol in the legend for " << id;
  }
  EXPECT_GE(kinds, 8u) << "the embedded scenario draws at least eight kinds";
}

TEST_F(EmbeddedScenario, ThePictureAndItsMapHaveABackground) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg_.c_str(), svg_.size()), tinyxml2::XML_SUCCESS);
  // The page background must come first, so everything after it is drawn over it.
  const tinyxml2::XMLElement* first = doc.RootElement()->FirstChildElement();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->Name(), "rect");
  EXPECT_STREQ(first->Attribute("width"), "100%");
  EXPECT_STREQ(first->Attribute("height"), "100%");
  ASSERT_NE(first->Attribute("fill"), nullptr);
  EXPECT_STRNE(first->Attribute("fill"), "none");
  const auto* map = find_by_id(doc.RootElement(), "map-frame");
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->Attribute("fill"), nullptr);
  EXPECT_STRNE(map->Attribute("fill"), "none");
  // The map frame must be the first of its siblings.
  EXPECT_EQ(map->PreviousSiblingElement(), nullptr) << "the map's background comes before what the map draws";
}

// ---- What inspect states matches the file --------------------------------------

/// The numbers of `text` in order, as they are written there.
std::vector<long long> numbers_in(const std::string& text) {
  std::vector<long long> numbers;
  // Only runs of digits count, so a minus sign or a decimal point is dropped or splits the number.
  // For example, -600 gives 600, and 1.5 gives 1 and 5.
  for (std::size_t i = 0; i < text.size();) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      std::size_t end = i;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      numbers.push_back(std::stoll(text.substr(i, end - i)));
      i = end;
    } else {
      ++i;
    }
  }
  return numbers;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

/// Points in a line image, counted from its tags alone.
long long points_from_tags(const std::string& bytes) {
  long long values = 0;
  for (std::size_t at = 0; at + 2 <= bytes.size(); ++values) {
    // A little-endian 16-bit tag starts each value.
    const int tag = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    // Tag 5 takes 10 bytes (the tag and an 8-byte double), tag 2 takes four, and any other tag
    // only itself. Each point has two values, hence the halving at the end.
    at += tag == 5 ? 10 : (tag == 2 ? 4 : 2);
  }
  return values / 2;
}

TEST_F(EmbeddedScenario, InspectStatesTheRangesOfTheFile) {
  const Outcome image = run({"inspect", kImage});
  ASSERT_EQ(image.status, 0) << image.err;
  const long long points = points_from_tags(slurp(ws() / kImage));
  EXPECT_EQ(first_line(image.out), std::string(kImage) + ": line image, " + std::to_string(points) + " points (0 to " +
                                       std::to_string(points - 1) + "), " + std::to_string(points - 2) +
                                       " of them drawn");

  const Outcome track = run({"inspect", kTrack});
  ASSERT_EQ(track.status, 0) << track.err;
  const long long cells = static_cast<long long>(fs::file_size(ws() / kTrack) / 15);
  // The first line's numbers: the cells, 0, the last cell, 0 and the last cell's position, (cells
  // - 1) * 50.
  EXPECT_EQ(numbers_in(first_line(track.out.substr(track.out.find(": track")))),
            (std::vector<long long>{cells, 0, cells - 1, 0, (cells - 1) * 50}));
  // Every profile's runs cover the cells from 0 to the last, each starting
  // right after the one before, in cells and in metres.
  std::istringstream lines(track.out);
  std::string line;
  long long next = -1;
  int profiles = 0;
  while (std::getline(lines, line)) {
    // Run rows begin with "  cells ". Any other line ends the profile before it, which must have
    // reached the last cell.
    if (line.rfind("  cells ", 0) != 0) {
      if (next >= 0) {
        EXPECT_EQ(next, cells) << "a profile ends before the last cell";
      }
      next = -1;
      continue;
    }
    const std::vector<long long> n = numbers_in(line);
    ASSERT_GE(n.size(), 4u) << line;
    if (next < 0) {
      next = 0;
      ++profiles;
    }
    EXPECT_EQ(n[0], next) << line;
    EXPECT_GE(n[1], n[0]) << line;
    // A run from cell n[0] to cell n[1] inclusive covers n[0] * 50 up to (n[1] + 1) * 50 metres.
    EXPECT_EQ(n[2], n[0] * 50) << line;
    EXPECT_EQ(n[3], (n[1] + 1) * 50) << line;
    next = n[1] + 1;
  }
  if (next >= 0) {
    EXPECT_EQ(next, cells);
  }
  EXPECT_EQ(profiles, 4);

  const Outcome profile = run({"inspect", kProfile});
  ASSERT_EQ(profile.status, 0) << profile.err;
  const std::size_t table = profile.out.find("\nstations\n");
  const std::size_t boards = profile.out.find("\nindication boards\n");
  ASSERT_NE(table, std::string::npos);
  ASSERT_NE(boards, std::string::npos);
  const std::string stations = profile.out.substr(table, boards - table);
  EXPECT_EQ(std::count(stations.begin(), stations.end(), '\n'), 3 + 16) << stations;  // blank, title, heading
  const std::string board_lines = profile.out.substr(boards);
  EXPECT_EQ(std::count(board_lines.begin(), board_lines.end(), '\n'), 2 + 3) << board_lines;
}

// ---- Hostile files and places ------------------------------------------------------

/// The embedded files under another name, with bytes of the line image changed.
void copy_scenario(const fs::path& ws, const std::string& name, std::size_t at = 0, const std::string& bytes = "") {
  std::string image = slurp(ws / kImage);
  // Overwrites in place; with the default arguments nothing changes.
  image.replace(at, bytes.size(), bytes);
  std::ofstream(ws / (name + "_linea.dat"), std::ios::binary) << image;
  fs::copy_file(ws / kProfile, ws / (name + "_1.sim"), fs::copy_options::overwrite_existing);
  fs::copy_file(ws / kTrack, ws / (name + "_1.dat"), fs::copy_options::overwrite_existing);
}

std::string double_bytes(double v) {
  // The double's raw 8 bytes, in the machine's byte order.
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &v, 8);
  return bytes;
}

TEST_F(EmbeddedScenario, PlotRefusesACoordinateNoRouteReaches) {
  // The halves line up: each holds 2 whole values of 4 bytes, 2 empty ones of 2 and 103997 real
  // ones of 10. That is 1039982 bytes, half of 2079964.
  const std::size_t half = fs::file_size(ws() / kImage) / 2;  // the x values, then the y values, of equal kinds
  struct Case {
    const char* label;
    std::size_t value_at;  // offset of the double
    double value;
    const char* says;
  };
  // The limit is 1e9 m from the start: 1000000000.5 passes it, while exactly -1e9 below is still
  // drawn.
  const Case cases[] = {
      {"huge x", 10, 1e300, "x of point 2), found 1e+300"},
      {"not a number", 20, std::nan(""), "x of point 3), found nan"},
      {"infinite y", half + 20, -std::numeric_limits<double>::infinity(), "y of point 3), found -inf"},
      {"just beyond", half + 10, 1000000000.5, "y of point 2), found 1000000000.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    copy_scenario(ws(), "Bad", c.value_at, double_bytes(c.value));
    const Outcome o = run({"plot", "Bad", "1"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "./Bad_linea.dat: at offset " + std::to_string(c.value_at) +
                         ": expected a coordinate within 1000000000 m of the start (" + c.says + "\n");
    EXPECT_FALSE(fs::exists(ws() / "Bad_1.svg"));
  }
  // The farthest a route may reach is still drawn.
  copy_scenario(ws(), "Far", 10, double_bytes(-1e9));
  const Outcome far = run({"plot", "Far", "1", "-o", "-"});
  EXPECT_EQ(far.status, 0) << far.err;
  fuzz::Faults faults;
  fuzz::detail::check_picture(faults, far.out);
  // gtest builds the message only on failure, so front() is never called on an empty list.
  EXPECT_TRUE(faults.empty()) << faults.front();
}

TEST(SvgNumber, EveryFiniteValueIsWrittenWholeAndReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  // One decimal place. -0.04 rounds to 0, written without a sign, and 0.05 to 0.1, while NaN and
  // HUGE_VAL become 0.
  for (const Case& c : {Case{12.5, "12.5"}, Case{3.0, "3"}, Case{-0.4, "-0.4"}, Case{-0.04, "0"}, Case{0.05, "0.1"},
                        Case{1e9, "1000000000"}, Case{std::nan(""), "0"}, Case{HUGE_VAL, "0"}}) {
    EXPECT_EQ(svg_number(c.value), c.text) << c.value;
  }
  // Large finite values come out in plain digits with no exponent. The largest double has 309
  // integer digits, within the 312 allowed, and must read back within the tolerance and as the
  // same text each time.
  for (const double v : {1e300, -1e300, 1e308, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                         0x1p53 + 2.0, 123456789012345.6}) {
    const std::string text = svg_number(v);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
    EXPECT_LE(text.size(), 312u);
    EXPECT_NEAR(std::strtod(text.c_str(), nullptr), v, std::abs(v) * 1e-15 + 0.05) << text;
    EXPECT_EQ(svg_number(v), text) << "the same every time";
  }
}

TEST_F(EmbeddedScenario, PlotToStandardOutputWritesThePictureThere) {
  const Outcome o = run({"plot", "Firenze_Bologna", "1536", "-o", "-"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, svg_);
  // - means standard output, not a file named -.
  EXPECT_FALSE(fs::exists(ws() / "-"));
}

TEST_F(EmbeddedScenario, PlotNeverReplacesASpecialFile) {
  // A link to this run's own standard output: the picture goes there.
  fs::create_symlink("/dev/stdout", ws() / "out.svg");
  const Outcome through_link = run({"plot", "Firenze_Bologna", "1536", "-o", "out.svg"});
  EXPECT_EQ(through_link.status, 0) << through_link.err;
  EXPECT_EQ(through_link.out, svg_);
  EXPECT_TRUE(fs::is_symlink(ws() / "out.svg"));
  EXPECT_EQ(fs::read_symlink(ws() / "out.svg"), "/dev/stdout");
  fs::remove(ws() / "out.svg");

  // The FIFO has no reader, so plot must report the fact instead of blocking.
  ASSERT_EQ(::mkfifo((ws() / "pipe.svg").c_str(), 0644), 0);  // nobody reads it
  const Outcome fifo = run({"plot", "Firenze_Bologna", "1536", "-o", "pipe.svg"});
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.err, "cannot write './pipe.svg': no process is reading the FIFO\n");
  EXPECT_TRUE(fs::is_fifo(ws() / "pipe.svg"));
  fs::remove(ws() / "pipe.svg");

  fs::create_directory(ws() / "folder.svg");
  const Outcome folder = run({"plot", "Firenze_Bologna", "1536", "-o", "folder.svg"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "cannot write './folder.svg': is a directory\n");
  fs::remove(ws() / "folder.svg");

  // makedev(1, 3) is the device of /dev/null on Linux. Creating it needs privilege, so this part
  // runs only when mknod succeeds.
  if (::mknod((ws() / "null.svg").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    const Outcome device = run({"plot", "Firenze_Bologna", "1536", "-o", "null.svg"});
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_TRUE(fs::is_character_file(ws() / "null.svg"));
    fs::remove(ws() / "null.svg");
  }
}

TEST_F(EmbeddedScenario, PlotRefusesToDrawOverOneOfItsInputs) {
  const std::string track = slurp(ws() / kTrack);
  for (const char* target : {kTrack, "./Firenze_Bologna_linea.dat"}) {
    const Outcome o = run({"plot", "Firenze_Bologna", "1536", "-o", target});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("is one of the files it draws"), std::string::npos) << o.err;
  }
  EXPECT_EQ(slurp(ws() / kTrack), track);
  // The image still holds all of its 2079964 bytes.
  EXPECT_EQ(fs::file_size(ws() / kImage), 2079964u);
}

TEST_F(EmbeddedScenario, InspectAndPlotReadOnlyRegularFilesAndNoMoreThanTheirKindHolds) {
  copy_scenario(ws(), "fifo");
  fs::remove(ws() / "fifo_1.dat");
  ASSERT_EQ(::mkfifo((ws() / "fifo_1.dat").c_str(), 0644), 0);  // no writer: must not wait for one
  fs::create_directory(ws() / "folder.sim");
  std::ofstream(ws() / "huge.dat").close();
  // A sparse file of 2^40 = 1099511627776 bytes, refused by its size alone. The largest track is
  // 20141 cells * 15 = 302115 bytes.
  fs::resize_file(ws() / "huge.dat", std::uintmax_t{1} << 40);  // sparse
  std::ofstream(ws() / "big_linea.dat").close();
  // 2 * 1007001 values of at most 10 bytes each make 20140020 bytes, so this file is one byte
  // over.
  fs::resize_file(ws() / "big_linea.dat", 2 * 1007001 * 10 + 1);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"inspect", "--kind", "track", "/dev/zero"},
       "cannot read '/dev/zero': is not a regular file (a character device)"},
      {{"inspect", "fifo_1.dat"}, "cannot read 'fifo_1.dat': is not a regular file (a FIFO)"},
      {{"inspect", "folder.sim"}, "cannot read 'folder.sim': is a directory"},
      {{"inspect", "huge.dat"},
       "cannot read 'huge.dat': holds 1099511627776 bytes, more than the 302115 bytes of the largest track file"},
      {{"inspect", "big_linea.dat"},
       "cannot read 'big_linea.dat': holds 20140021 bytes, more than the 20140020 bytes of the largest line-image "
       "file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, c.err + "\n");
  }
  const Outcome plot = run({"plot", "fifo", "1"});
  EXPECT_EQ(plot.status, 1);
  EXPECT_EQ(plot.err, "cannot read './fifo_1.dat': is not a regular file (a FIFO)\n");
}

TEST_F(EmbeddedScenario, InspectShowsTheControlCharactersOfATextEscaped) {
  ScenarioHeader header = decode_profile(slurp(ws() / kProfile), kProfile);
  // Escape and control bytes placed in station and board texts.
  header[1].text = "FIRENZE\x1b]0;owned\x07";
  header[2].text = "\x1b[2J\x1b[HRIFREDI\x9d\x7f\ttab";
  header[80].text = "(VIADOTTO)\r(FALSO)";
  std::ofstream(ws() / "ctl.sim", std::ios::binary) << encode_profile(header);
  const Outcome o = run({"inspect", "ctl.sim"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Text output writes every control byte except newline as \xNN, so a tab becomes \x09 and a
  // carriage return \x0d.
  EXPECT_EQ(std::count_if(o.out.begin(), o.out.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }),
            0);
  // Byte 0x9D would be C2 9D in UTF-8, and it must appear escaped instead.
  EXPECT_EQ(o.out.find("\xc2\x9d"), std::string::npos) << "no C1 control either";
  EXPECT_NE(o.out.find("FIRENZE\\x1b]0;owned\\x07"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\\x1b[2J\\x1b[HRIFREDI\\x9d\\x7f\\x09tab"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("(VIADOTTO)\\x0d(FALSO)"), std::string::npos) << o.out;
  // JSON keeps the text exact: its own escapes already make it safe.
  const Outcome j = run({"inspect", "--json", "ctl.sim"});
  ASSERT_EQ(j.status, 0) << j.err;
  EXPECT_EQ(json::parse(j.out)["files"][0]["stations"][0]["name"], "FIRENZE\x1b]0;owned\x07");
}

}  // namespace
}  // namespace sb
