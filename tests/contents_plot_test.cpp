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
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include "compiler/competition_codes.h"
#include "format/binary_decoder.h"
#include "format/binary_files.h"
#include "format/scenario_files.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"
#include "text/windows1252.h"
#include "views/profile_view.h"
#include "views/route_geometry.h"
#include "views/route_map_svg.h"
#include "views/route_svg.h"
#include "views/view_json.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::vector<std::string> kStationNames = {
    "FIRENZE S.M.N.", "FIRENZE RIFREDI", "FIRENZE CASTELLO", "SESTO FIORENTINO",    "CALENZANO", "PRATO",
    "VAIANO",         "VERNIO",          "PRECEDENZE",       "SAN BENEDETTO V.d.S", "GRIZZANA",  "MONZUNO-VADO",
    "PIANORO",        "BO.S.RUFFILLO",   "BIVIO CROCIALI",   "BOLOGNA C.LE"};

using test::Outcome;
using test::run_program;
using test::slurp;

constexpr const char* kImage = "Firenze_Bologna_linea.dat";
constexpr const char* kProfile = "Firenze_Bologna_1536.sim";
constexpr const char* kTrack = "Firenze_Bologna_1536.dat";

/// The embedded scenario written by `sources`, compiled by `compile`, then
/// inspected and plotted once for the whole suite.
class EmbeddedScenario : public ::testing::Test {
 protected:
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
  static void TearDownTestSuite() { dir_.reset(); }

  static fs::path ws() { return dir_->path() / "ws"; }
  static fs::path capture() { return dir_->path() / "capture"; }
  static Outcome run(const std::vector<std::string>& args) { return run_program(ws(), capture(), args); }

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
  EXPECT_EQ(stations[0]["time_s"], 69000);
  EXPECT_EQ(stations[15]["time"], "20:07:00");
  EXPECT_EQ(stations[1]["time"], "00:00:00");
  // Kind 12, length 500, value 6 set: the area ends 50 m further.
  EXPECT_EQ(stations[1]["kind"], 12);
  EXPECT_EQ(stations[1]["area_start_m"], 2500);
  EXPECT_EQ(stations[1]["area_end_m"], 3050);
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
  EXPECT_EQ(boards[0]["entry"], 80);
  EXPECT_EQ(boards[2]["entry"], 78);
  EXPECT_EQ(boards[1]["text"], "(VIADOTTO)(SETTA   )");
}

TEST_F(EmbeddedScenario, StampsAndCompetitionCodes) {
  ScenarioModel identity;
  identity.header[kLineEntry].text = "Firenze_Bologna";
  identity.header[kRepetitionEntry].text = "1536";
  EXPECT_EQ(file("profile")["format_stamp"], 610);
  EXPECT_EQ(file("track")["format_stamp"], 5121);
  EXPECT_EQ(file("profile")["competition_code"]["value"], codice_gara_st(identity));
  EXPECT_EQ(file("profile")["competition_code"]["expected"], codice_gara_st(identity));
  EXPECT_EQ(file("track")["competition_code"], codice_gara_og(identity));
}

TEST_F(EmbeddedScenario, FortyFiveSignalsAndOneSlowdown) {
  const json& track = file("track");
  EXPECT_EQ(track["cells"], 2081);
  EXPECT_EQ(track["cell_counts"]["signal"], 45);
  int signals = 0;
  std::map<int, int> abbattimento;  // cell -> value
  for (const json& cell : track.at("objects")) {
    signals += cell["type_name"] == "signal";
    if (cell["type"] == 12) abbattimento[cell["index"]] = cell["words"][0];
  }
  EXPECT_EQ(signals, 45);
  const json& slowdowns = track.at("slowdowns");
  ASSERT_EQ(slowdowns.size(), 1u);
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
  EXPECT_EQ(speed[0]["last_cell"], 17);
  EXPECT_EQ(speed[0]["value"], 30);
  EXPECT_EQ(speed[1]["first_cell"], 18);
  EXPECT_EQ(speed[1]["value"], 120);
  const json& before_last = speed[speed.size() - 2];
  EXPECT_EQ(before_last["first_cell"], 1920);
  EXPECT_EQ(before_last["last_cell"], 2077);
  EXPECT_EQ(before_last["value"], 30);
  EXPECT_EQ(speed.back()["first_cell"], 2078);
  EXPECT_EQ(speed.back()["value"], 0);

  const json& gradient = file("track").at("profiles").at("gradient");
  EXPECT_EQ(gradient[0]["value"], 2);
  EXPECT_EQ(gradient[0]["raw"], 102);
  EXPECT_EQ(gradient.back()["first_cell"], 2078);  // never filled: no gradient at all
  EXPECT_TRUE(gradient.back()["value"].is_null());
}

TEST_F(EmbeddedScenario, LineImagePointsLengthAndKinds) {
  const json& image = file("line-image");
  EXPECT_EQ(image["points"], 104001);
  EXPECT_EQ(image["drawn_points"], 103999);
  EXPECT_EQ(image["value_kinds"]["whole"], 4);
  EXPECT_EQ(image["value_kinds"]["empty"], 4);
  EXPECT_EQ(image["value_kinds"]["real"], 2 * 103999 - 4);
  // Every step is at least one metre long (curves lengthen it a little).
  const double length = image["length_m"];
  EXPECT_GE(length, 103998.0);
  EXPECT_LT(length, 103998.0 * 1.02);
  EXPECT_EQ(image["bounding_box"]["min_y"], 0.0);
}

TEST_F(EmbeddedScenario, TextListingNamesCellTypes) {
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
  fs::copy_file(ws() / kProfile, ws() / "header.bin", fs::copy_options::overwrite_existing);
  const Outcome told = run({"inspect", "--json", "--kind", "profile", "header.bin"});
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_EQ(json::parse(told.out)["files"][0]["stations"].size(), 16u);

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

void collect(const tinyxml2::XMLElement* e, const std::function<void(const tinyxml2::XMLElement*)>& visit) {
  for (; e != nullptr; e = e->NextSiblingElement()) {
    visit(e);
    collect(e->FirstChildElement(), visit);
  }
}

std::size_t count_char(const char* text, char c) { return text ? std::count(text, text + std::strlen(text), c) : 0; }

TEST_F(EmbeddedScenario, PictureIsWellFormedAndStandalone) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg_.c_str(), svg_.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  const tinyxml2::XMLElement* root = doc.RootElement();
  ASSERT_STREQ(root->Name(), "svg");
  EXPECT_STREQ(root->Attribute("xmlns"), "http://www.w3.org/2000/svg");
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
  const auto* signals = find_by_id(root, "signals");
  ASSERT_NE(signals, nullptr);
  EXPECT_EQ(count_char(signals->Attribute("d"), 'M'), 45u) << "one marker per signal";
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
  for (int i = 0; i < 20; ++i) track[i].gradient = 110;  // +10 per mille: 0.5 m per cell
  for (int i = 20; i < 30; ++i) track[i].gradient = 90;  // -10 per mille
  // Cells 30 to 39 were never given a gradient: level.
  const std::vector<PlotPoint> e = elevation_profile(track);
  ASSERT_EQ(e.size(), 41u);
  EXPECT_DOUBLE_EQ(e[20].x, 1000.0);
  EXPECT_DOUBLE_EQ(e[20].y, 10.0);
  EXPECT_DOUBLE_EQ(e[30].y, 5.0);
  EXPECT_DOUBLE_EQ(e[40].y, 5.0);
}

TEST(RouteGeometry, ColumnsKeepTheExtremes) {
  std::vector<PlotPoint> series;
  for (int i = 0; i < 10000; ++i)
    series.push_back({static_cast<double>(i), i == 4321 ? 99.0 : (i == 777 ? -5.0 : 1.0)});
  const std::vector<PlotPoint> reduced = reduce_to_columns(series, 100.0);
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
  for (const Case& c : {Case{104.05, 12, 10.0}, Case{1007.0, 12, 100.0}, Case{300.0, 4, 100.0}, Case{10.0, 4, 5.0},
                        Case{0.9, 4, 0.5}, Case{0.0, 4, 1.0}}) {
    EXPECT_DOUBLE_EQ(nice_step(c.span, c.target), c.step) << c.span;
  }
}

double label_left(const MapLabel& l) { return l.on_left ? l.x - l.width : l.x; }

TEST(RouteMap, CrowdedLabelsDoNotOverlapAndStayInside) {
  const LabelBounds bounds{100.0, 100.0, 1200.0, 400.0};
  std::vector<MapLabel> labels(8, MapLabel{{500.0, 300.0}, 0.0, 0.0, 80.0, false, false});
  labels[6].point = {1180.0, 300.0};  // no room on the right
  labels[7].point = {500.0, 395.0};   // at the bottom edge
  place_labels(labels, bounds);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const MapLabel& a = labels[i];
    ASSERT_TRUE(a.shown) << i;
    EXPECT_GE(label_left(a), bounds.left) << i;
    EXPECT_LE(label_left(a) + a.width, bounds.right) << i;
    EXPECT_GE(a.y - 10.0, bounds.top) << i;
    EXPECT_LE(a.y + 3.0, bounds.bottom) << i;
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      const MapLabel& b = labels[j];
      const bool across = label_left(a) < label_left(b) + b.width && label_left(b) < label_left(a) + a.width;
      EXPECT_FALSE(across && std::abs(a.y - b.y) < 13.0) << i << " and " << j;
    }
  }
  EXPECT_TRUE(labels[6].on_left);
  // A lone label sits right beside its point.
  std::vector<MapLabel> lone(1, MapLabel{{500.0, 300.0}, 0.0, 0.0, 80.0, false, false});
  place_labels(lone, bounds);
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
  EXPECT_EQ(shown, 4);
}

TEST(Windows1252, TextsBecomeUtf8) {
  EXPECT_EQ(windows1252_to_utf8("CITT\xC0"), "CITT\xC3\x80");
  EXPECT_EQ(windows1252_to_utf8("\x80"), "\xE2\x82\xAC");          // euro sign
  EXPECT_EQ(windows1252_to_utf8("\x92"), "\xE2\x80\x99");          // right single quote
  EXPECT_EQ(windows1252_to_utf8("\x81\x9D"), "\xC2\x81\xC2\x9D");  // undefined bytes kept as controls
  EXPECT_EQ(windows1252_to_utf8("\xFF"), "\xC3\xBF");
}

TEST(InspectProfile, NamesAreUtf8InJsonAndStationsStopBelowTheBoards) {
  ScenarioHeader header{};
  header[1].text = "CITT\xC0 ALTA";
  header[1].byte1 = 12;
  header[1].number4 = -3661;
  header[2].text = "\x80 STAZIONE";
  header[2].number3 = 500;
  header[80].text = "(GALLERIA)";
  header[79].text = "(PONTE)";
  const json j = json::parse(profile_json("p.sim", header).dump());
  ASSERT_EQ(j["stations"].size(), 2u);
  EXPECT_EQ(j["stations"][0]["name"], "CITT\xC3\x80 ALTA");
  EXPECT_EQ(j["stations"][0]["time"], "-01:01:01");
  EXPECT_EQ(j["stations"][1]["name"], "\xE2\x82\xAC STAZIONE");
  ASSERT_EQ(j["indication_boards"].size(), 2u);
  EXPECT_EQ(j["indication_boards"][1]["entry"], 79);
}

TEST(RoutePicture, HostileValuesStillGiveAWellFormedPicture) {
  ScenarioFiles files;
  files.grid.x = {{ValueKind::kReal, std::nan("")}, {ValueKind::kReal, 1e308}, {ValueKind::kWhole, -5}, {}};
  files.grid.y = {{ValueKind::kReal, 0.0},
                  {ValueKind::kReal, -std::numeric_limits<double>::infinity()},
                  {ValueKind::kWhole, 7},
                  {}};
  files.header[kLineEntry].text = "<&\"'>\x01\x81";
  files.header[1].text = std::string(70000 % 65536, 'A') + "\x02<b>";
  files.header[1].number3 = -5000;
  files.header[2].text = "FAR";
  files.header[2].number3 = std::numeric_limits<std::int32_t>::max();
  files.track.assign(3, TrackCell{});
  files.track[0] = {200, 1, 2, 3, 4, 5, 6, 7, 255, 255, 255};
  files.track[1] = {kSlowdownStart, -32768, 0, 0, 0, 0, 0, 3, 255, 1, 0};
  files.track[2] = {kSignal, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0};
  const std::string svg = render_route_svg(files);
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  EXPECT_LT(svg.size(), 200u * 1024);
}

/// A model on the longest line the format allows: a winding route plan of
/// 1007001 points, a station every 14 km, a signal every 1000 m, gradients
/// and speed limits changing every cell.
ScenarioFiles longest_line() {
  const std::size_t points = kMaxGridPoints;
  Grid grid;
  grid.x.assign(points, {});
  grid.y.assign(points, {});
  // Turns one way, then the other, every 20 km, as the route plan's own
  // curve steps do: no trigonometry, so the million points come cheap.
  double x = 0.0, y = 0.0, dx = 0.0, dy = 1.0;
  for (std::size_t m = 0; m + 2 < points; ++m) {
    const double k = (m / 20000) % 2 == 0 ? 0.00005 : -0.00005;
    const double turned_x = dx + k * dy;
    dy -= k * dx;
    dx = turned_x;
    x += dx;
    y += dy;
    grid.x[m] = {ValueKind::kReal, x};
    grid.y[m] = {ValueKind::kReal, y};
  }
  ScenarioFiles files;
  files.header[kLineEntry].text = "Lunga";
  files.header[kRepetitionEntry].text = "1";
  for (int j = 1; j <= 70; ++j) {
    files.header[j].text = "STAZIONE " + std::to_string(j);
    files.header[j].number3 = 14000 * j;
  }
  files.track.assign(kMaxTrackCells, TrackCell{});
  for (std::size_t i = 0; i < files.track.size(); ++i) {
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
  EXPECT_EQ(labels, 70u);
}

}  // namespace
}  // namespace sb
