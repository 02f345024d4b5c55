// One build of the preview: the scene the page draws, the diagnostics in the
// form of `check`, the binary files of --out, and who may ask for them.

#include "preview/preview_build.h"

#include <cmath>
#include <fstream>
#include <regex>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "driver/compile_scenario.h"
#include "preview/preview_access.h"
#include "platform/folder.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"
#include "views/preview_scene.h"
#include "views/route_geometry.h"

namespace sb {
namespace {

using Json = nlohmann::json;

/// The lines of a text, split where the description reader splits them.
std::vector<std::string> lines_of(const std::string& text) { return description_lines_json(text); }

PreviewRequest embedded_request() {
  return {"Firenze_Bologna_linea.txt", "Firenze_Bologna_1536-.txt", "Firenze_Bologna", "1536", std::nullopt};
}

DescriptionPair embedded_pair(std::string train = test::embedded_train_text()) {
  return {"Firenze_Bologna_linea.txt", "Firenze_Bologna_1536-.txt", test::embedded_line_text(), std::move(train)};
}

/// The embedded train with its first signal line written twice: error 16 on
/// the copy. Returns the text and the 1-based line of the copy.
std::pair<std::string, int> train_with_signal_twice() {
  // The text is split the way the description reader splits it, so index i here is the 1-based
  // line i + 1 that diagnostics and notes report.
  const std::vector<std::string> lines = lines_of(test::embedded_train_text());
  std::string text;
  int copy = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Every line is written back with CRLF whatever ending it had, so line numbering stays as the
    // reader counts it.
    text += lines[i] + "\r\n";
    if (copy == 0 && lines[i].rfind("segnale", 0) == 0) {
      text += lines[i] + "\r\n";
      copy = static_cast<int>(i) + 2;
    }
  }
  return {text, copy};
}

Json build_json(const PreviewBuild& b) { return Json::parse(b.json); }

TEST(PreviewBuild, EveryPlacedObjectNamesTheLineOfItsKind) {
  const DescriptionPair sources = embedded_pair();
  const Json d = build_json(build_preview(embedded_request(), sources, 1));
  const std::vector<std::string> line = lines_of(sources.line_text), train = lines_of(sources.train_text);
  // Only object types 1, 6 and 14 are checked against their source line. Each maps to the word its
  // credited line must contain and to the text it must come from, &train or &line.
  const std::map<int, std::pair<std::string, const std::vector<std::string>*>> keyword = {
      {1, {"segnale", &train}}, {6, {"indicatori_vmax", &line}}, {14, {"cartello_indicatore", &line}}};
  int checked = 0, post_pass = 0;
  for (const Json& o : d["scene"]["track"]["objects"]) {
    const int type = o["type"];
    // Types 12 and 13 are counted before the keyword filter skips them, and only when credited to
    // "post-pass" rather than to a description line.
    if (type == 12 || type == 13) post_pass += o["source"]["file"] == "post-pass";
    if (!keyword.count(type)) continue;
    const auto& [word, text] = keyword.at(type);
    ASSERT_TRUE(o["source"].is_object()) << "cell " << o["index"];
    // The comparison is between pointers: the map holds &train or &line, so equality with &train
    // means the object must be credited to the train file.
    EXPECT_EQ(o["source"]["file"], text == &train ? "train" : "line");
    const int n = o["source"]["line"];
    ASSERT_GE(n, 1);
    // The source line is 1-based, hence the - 1. The ASSERT_GE above ends the test before a line
    // of 0 is used as an index.
    EXPECT_NE((*text)[static_cast<std::size_t>(n) - 1].find(word), std::string::npos)
        << "cell " << o["index"] << " credited to line " << n;
    ++checked;
  }
  EXPECT_GT(checked, 50);
  EXPECT_EQ(post_pass, 6);  // the abbattimento points added around the one slowdown
}

TEST(PreviewBuild, StationsComeWithTheirLineAndPlaceOnTheMap) {
  const DescriptionPair sources = embedded_pair();
  const Json d = build_json(build_preview(embedded_request(), sources, 1));
  const std::vector<std::string> train = lines_of(sources.train_text);
  // The embedded train places 16 stations. Each station's "line" is a 1-based train line that must
  // start with "stazione" and contain the station's name.
  ASSERT_EQ(d["stations"].size(), 16u);
  for (const Json& s : d["stations"]) {
    const std::string& text = train.at(s["line"].get<std::size_t>() - 1);
    EXPECT_EQ(text.rfind("stazione", 0), 0u) << text;
    EXPECT_NE(text.find(s["name"].get<std::string>()), std::string::npos) << text;
    EXPECT_TRUE(s["map"].is_array());
  }
  EXPECT_EQ(d["stations"][0]["name"], "FIRENZE S.M.N.");
  EXPECT_EQ(d["stations"][0]["position_m"], 0);
}

TEST(PreviewBuild, SceneCoversTheTrackCellByCell) {
  const Json d = build_json(build_preview(embedded_request(), embedded_pair(), 1));
  const Json& s = d["scene"];
  const std::size_t cells = s["track"]["cells"];
  // The length follows from the cell count at 50 m a cell: 2081 * 50 = 104050 m. The elevation
  // list holds one entry more than there are cells.
  EXPECT_EQ(cells, 2081u);
  EXPECT_EQ(s["length_m"], 2081 * 50);
  EXPECT_EQ(s["elevation_m"].size(), cells + 1);
  // Every cell up to 103900 m has its profiles from some line; the last three,
  // which no line fills, from none.
  for (const char* part : {"speed", "gradient", "adhesion"}) {
    // Runs must tile the cells in order: starting at 0, each run's first_cell equals the previous
    // run's last_cell + 1. A gap, an overlap or a run out of order fails here.
    std::size_t next = 0;
    for (const Json& run : s["provenance"][part]) {
      EXPECT_EQ(run["first_cell"], next) << part;
      next = run["last_cell"].get<std::size_t>() + 1;
    }
    EXPECT_EQ(next, cells - 3) << part;
  }
  const Json& points = s["route"]["points"];
  // The route is thinned to about kSceneRoutePoints, with room for two more. The third element of
  // each point is its metre, which must strictly increase.
  EXPECT_LE(points.size(), kSceneRoutePoints + 2);
  for (std::size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1][2], points[i][2]);
  EXPECT_EQ(s["markers"]["1"]["lane"], "signals");
}

TEST(PreviewBuild, TheMapIsTheRoutePlanToTheCentimetre) {
  const std::string line = test::embedded_line_text(), train = test::embedded_train_text();
  const test::Parsed p = test::compile(line.c_str(), train.c_str());
  // The route is built again from the compiled model with an empty Provenance, so its points can
  // be compared with thin_route_points at the same spacing.
  const Json route = preview_scene_json(p.model, Provenance{})["route"];
  // The spacing is the route length shared out over kSceneRoutePoints, and never under 1 m.
  const double spacing = std::max(1.0, route["length_m"].get<double>() / static_cast<double>(kSceneRoutePoints));
  const std::vector<RoutePoint> exact = thin_route_points(p.model.grid, spacing);
  ASSERT_EQ(route["points"].size(), exact.size());
  ASSERT_GT(exact.size(), 1000u);
  std::size_t curved = 0;
  for (std::size_t i = 0; i < exact.size(); ++i) {
    const Json& sent = route["points"][i];
    EXPECT_EQ(sent[2], exact[i].metre);
    for (const auto& [value, full] : {std::pair{sent[0].get<double>(), exact[i].point.x},
                                      std::pair{sent[1].get<double>(), exact[i].point.y}}) {
      EXPECT_NEAR(value, full, 0.005) << "point " << i;
      // A coordinate times 100 must be an integer to within 1e-6, so the sent values carry at most
      // two decimals.
      EXPECT_NEAR(value * 100.0, std::round(value * 100.0), 1e-6) << "point " << i;  // no digits past the centimetre
      // curved counts the full-precision coordinates that are not whole metres. The bool adds as 0
      // or 1.
      curved += full != std::round(full);
    }
  }
  EXPECT_GT(curved, 0u);  // the embedded line has curves: the rounding did something
}

// The page hovers the four profiles; what placed an object rides on the object.
TEST(PreviewBuild, TheSceneSendsTheProvenanceThePageShows) {
  const Json s = build_json(build_preview(embedded_request(), embedded_pair(), 1))["scene"];
  std::set<std::string> parts;
  // A set of the object's keys checks that exactly these four parts are sent, in any order.
  for (const auto& part : s["provenance"].items()) parts.insert(part.key());
  EXPECT_EQ(parts, (std::set<std::string>{"mountain", "speed", "gradient", "adhesion"}));
}

TEST(PreviewBuild, DescriptionLinesEndAsTheReaderEndsThem) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {"caff\xe8", {"caff\xc3\xa8"}},  // Windows-1252 in, UTF-8 out
  };
  // The cases show that a final line break adds no empty line, and that "\n", "\r" and "\r\n" each
  // end a line. "\n\r" counts as two breaks, so an empty line falls between them.
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.text), c.lines) << c.text;
}

TEST(PreviewBuild, ARecordedFaultBecomesOneDiagnosticWithTheKeysOfCheck) {
  const auto [train, copy] = train_with_signal_twice();
  const PreviewBuild b = build_preview(embedded_request(), embedded_pair(train), 1);
  const Json d = build_json(b);
  // The build reports the count both on the PreviewBuild and in its JSON.
  EXPECT_EQ(b.errors, 1);
  EXPECT_EQ(d["errors"], 1);
  ASSERT_EQ(d["diagnostics"].size(), 1u);
  // ordered_json keeps the keys in the order of the text. Plain Json sorts them, which would hide
  // the order being checked.
  const nlohmann::ordered_json one = nlohmann::ordered_json::parse(b.json)["diagnostics"][0];
  std::vector<std::string> keys;
  for (const auto& [key, value] : one.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"file", "line", "column", "end_column", "severity", "code", "message",
                                            "position_m", "notes", "help", "fixes"}));
  EXPECT_EQ(one["file"], "Firenze_Bologna_1536-.txt");
  EXPECT_EQ(one["line"], copy);
  // The range is the position field of the copied line, as `check` gives it.
  const std::string line = lines_of(train)[static_cast<std::size_t>(copy) - 1];
  const int column = one["column"];
  const int end_column = one["end_column"];
  ASSERT_GT(column, 1);
  ASSERT_GT(end_column, column);
  // column is 1-based and end_column is one past the end. The field between them must be exactly
  // "1050", the same metre as position_m.
  EXPECT_EQ(line.substr(static_cast<std::size_t>(column) - 1, static_cast<std::size_t>(end_column - column)), "1050");
  EXPECT_EQ(one["severity"], "error");
  EXPECT_EQ(one["code"], "16");
  EXPECT_EQ(one["position_m"], 1050);
  // The note points at the signal that took the cell first: the line before the copy.
  ASSERT_FALSE(one["notes"].empty());
  EXPECT_EQ(one["notes"][0]["line"], copy - 1);
  EXPECT_FALSE(one["help"].get<std::string>().empty());
}

TEST(PreviewBuild, AFatalStampFaultIsADiagnosticWithoutAPlace) {
  // The last 8 characters of kPlainTrain are dropped, and an [abbattimenti] section plus [fine]
  // are appended.
  const std::string train = std::string(test::kPlainTrain).substr(0, std::strlen(test::kPlainTrain) - 8) +
                            "[abbattimenti]\r\nabbattimento,  50,  120\r\n[fine]\r\n";
  const PreviewRequest request{"Prova_linea.txt", "Prova_42-.txt", "Prova", "42", std::nullopt};
  const Json d = build_json(build_preview(request, {"Prova_linea.txt", "Prova_42-.txt", test::kPlainLine, train}, 1));
  ASSERT_EQ(d["diagnostics"].size(), 1u);
  EXPECT_EQ(d["diagnostics"][0]["code"], "1250");
  // The diagnostic for code 1250 carries no file and no position; both are null in the JSON.
  EXPECT_TRUE(d["diagnostics"][0]["file"].is_null());
  EXPECT_TRUE(d["diagnostics"][0]["position_m"].is_null());
}

TEST(PreviewBuild, OutWritesTheFilesOfCompileAfterACleanBuildOnly) {
  test::TempDir dir;
  const auto src = dir.path() / "src";
  std::filesystem::create_directories(src);
  const DescriptionPair clean = embedded_pair();
  // The files are written in binary mode, so compile_scenario reads exactly the texts that
  // build_preview is given.
  std::ofstream(src / "Firenze_Bologna_linea.txt", std::ios::binary) << clean.line_text;
  std::ofstream(src / "Firenze_Bologna_1536-.txt", std::ios::binary) << clean.train_text;
  CompileRequest compile;
  compile.line_file = (src / "Firenze_Bologna_linea.txt").string();
  compile.train_file = (src / "Firenze_Bologna_1536-.txt").string();
  compile.line_name = "Firenze_Bologna";
  compile.train_number = "1536";
  compile.out_dir = dir.path() / "reference";
  ASSERT_EQ(compile_scenario(compile).exit_status, 0);

  PreviewRequest request = embedded_request();
  request.out_dir = dir.path() / "out";
  // After a clean build, "written" is true and each of the three files must match
  // compile_scenario's byte for byte.
  EXPECT_EQ(build_json(build_preview(request, clean, 1))["output"]["written"], true);
  const char* names[] = {"Firenze_Bologna_linea.dat", "Firenze_Bologna_1536.sim", "Firenze_Bologna_1536.dat"};
  for (const char* name : names) {
    EXPECT_EQ(test::slurp(dir.path() / "out" / name), test::slurp(dir.path() / "reference" / name)) << name;
  }
  // A faulty build leaves the files of the last clean one.
  const Json faulty = build_json(build_preview(request, embedded_pair(train_with_signal_twice().first), 2));
  EXPECT_EQ(faulty["output"]["written"], false);
  for (const char* name : names) {
    EXPECT_EQ(test::slurp(dir.path() / "out" / name), test::slurp(dir.path() / "reference" / name)) << name;
  }
}

TEST(PreviewBuild, DescriptionsThatCannotBeReadGiveNoPicture) {
  test::TempDir dir;
  PreviewRequest request = embedded_request();
  request.line_file = (dir.path() / "Firenze_Bologna_linea.txt").string();
  try {
    // TempDir is empty, so reading the line file must throw PlatformFailure naming that path. FAIL
    // runs only if nothing is thrown.
    read_descriptions(request);
    FAIL() << "no failure";
  } catch (const PlatformFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find(request.line_file), std::string::npos);
  }
  // unreadable_preview gives no scene and passes on both the failure text and the build number it
  // was given.
  const Json d = build_json(unreadable_preview(request, "cannot read 'x': No such file", 3));
  EXPECT_EQ(d["failure"], "cannot read 'x': No such file");
  EXPECT_TRUE(d["scene"].is_null());
  EXPECT_EQ(d["build"], 3);
}

/// The embedded train with the station VAIANO (train line 30) at 26220 m: error 8.
std::string train_with_station_off_the_grid() {
  std::string train = test::embedded_train_text();
  // "stazione,   26200," is 18 characters, so the replacement keeps the line's length and changes
  // only 26200 to 26220. If the text is not found, find gives npos and std::string::replace throws
  // out_of_range.
  train.replace(train.find("stazione,   26200,"), 18, "stazione,   26220,");
  return train;
}

int signals_of(const Json& d) {
  int signals = 0;
  // Counts the objects of type 1, the ones checked against "segnale" lines above.
  for (const Json& o : d["scene"]["track"]["objects"]) signals += o["type"] == 1 ? 1 : 0;
  return signals;
}

TEST(PreviewBuild, AFaultyLineIsLeftOutOfThePictureAndListedWhereItWouldHaveBeen) {
  const Json clean = build_json(build_preview(embedded_request(), embedded_pair(), 1));
  const Json d = build_json(build_preview(embedded_request(), embedded_pair(train_with_station_off_the_grid()), 2));
  EXPECT_EQ(signals_of(clean), 45);
  // The faulty station line is dropped, but everything else is still placed: all 45 signals and
  // the same slowdowns.
  EXPECT_EQ(signals_of(d), 45) << "every signal after the fault is drawn";
  EXPECT_EQ(d["scene"]["track"]["slowdowns"], clean["scene"]["track"]["slowdowns"]);
  ASSERT_EQ(d["stations"].size(), 15u);
  for (const Json& station : d["stations"]) EXPECT_NE(station["name"], "VAIANO");
  EXPECT_EQ(d["left_out"], Json::parse(R"([{"file":"train","line":30,"last_line":30,"code":"8","position_m":26220,)"
                                       R"("label":"train line 30 left out: error 8"}])"));
  // This build still has a track, so no earlier picture is kept.
  EXPECT_TRUE(d["kept_picture"].is_null());
  EXPECT_TRUE(clean["left_out"].empty());
}

TEST(PreviewBuild, ABuildWithoutATrackShowsTheLastPictureAndSaysWhy) {
  const PreviewBuild first = build_preview(embedded_request(), embedded_pair(), 1);
  ASSERT_NE(first.picture, nullptr);
  DescriptionPair broken = embedded_pair();
  // The letter O in place of zeros makes the number on the line file's second line unreadable. The
  // reason below cites that line with error 25.
  broken.line_text.replace(broken.line_text.find("97000"), 5, "97OOO");
  // With no picture before it, the build has none to show.
  EXPECT_TRUE(build_json(build_preview(embedded_request(), broken, 1))["scene"]["track"].is_null());

  // With first.picture passed in, the build shows the earlier scene unchanged. kept_picture names
  // build 1 and its hash, and the PreviewBuild hands back the same picture pointer rather than a
  // new one.
  const PreviewBuild second = build_preview(embedded_request(), broken, 2, first.picture);
  const Json d = build_json(second);
  EXPECT_EQ(d["scene"], build_json(first)["scene"]);
  EXPECT_EQ(d["stations"].size(), 16u);
  EXPECT_EQ(d["kept_picture"]["build"], 1);
  EXPECT_EQ(d["kept_picture"]["hash"], first.hash);
  const std::string reason = d["kept_picture"]["reason"];
  EXPECT_NE(reason.find("Firenze_Bologna_linea.txt:2:"), std::string::npos) << reason;
  EXPECT_NE(reason.find("error 25"), std::string::npos) << reason;
  EXPECT_GE(d["errors"], 1);
  EXPECT_EQ(second.picture, first.picture);

  // A read failure with a kept picture shows that same picture. It uses the failure text as the
  // reason and as "failure", and still names build 1.
  const Json unreadable = build_json(unreadable_preview(embedded_request(), "cannot read 'x': gone", 3, second.picture));
  EXPECT_EQ(unreadable["kept_picture"]["reason"], "cannot read 'x': gone");
  EXPECT_EQ(unreadable["kept_picture"]["build"], 1);
  EXPECT_EQ(unreadable["scene"], build_json(first)["scene"]);
  EXPECT_EQ(unreadable["failure"], "cannot read 'x': gone");
}

TEST(PreviewBuild, HashTellsTheSourcesApart) {
  // The file names stay fixed as "l" and "t", so only the two texts vary. The hash is 12 lowercase
  // hex digits.
  const auto hash = [](const char* line, const char* train) { return sources_hash({"l", "t", line, train}); };
  EXPECT_TRUE(std::regex_match(hash("a", "b"), std::regex("[0-9a-f]{12}")));
  EXPECT_EQ(hash("ab", "c"), hash("ab", "c"));
  // "ab","c" and "a","bc" must differ, so the hash does not depend only on the two texts joined
  // end to end.
  EXPECT_NE(hash("ab", "c"), hash("a", "bc"));
  EXPECT_NE(hash("ab", "c"), hash("ab", "d"));
}

TEST(PreviewAccess, OnlyTheServersOwnHostAndOriginMayAsk) {
  const ListenAddress loopback{"127.0.0.1", 8750};
  const ListenAddress everywhere{"0.0.0.0", 8750};
  const struct {
    const ListenAddress& address;
    const char* host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> site;
    bool allowed;
  } cases[] = {
      {loopback, "127.0.0.1:8750", {}, {}, true},
      {loopback, "localhost:8750", {}, {}, true},
      {loopback, "LOCALHOST:8750", {}, {}, true},
      {loopback, "[::1]:8750", {}, {}, true},
      {loopback, "127.0.0.1:8751", {}, {}, false},
      {loopback, "127.0.0.1", {}, {}, false},
      {loopback, "", {}, {}, false},
      {loopback, "attacker.example:8750", {}, {}, false},  // a name rebound to 127.0.0.1
      {loopback, "192.168.1.9:8750", {}, {}, false},
      {loopback, "127.0.0.1:8750", "http://127.0.0.1:8750", "same-origin", true},
      {loopback, "127.0.0.1:8750", "http://attacker.example", {}, false},
      {loopback, "127.0.0.1:8750", "http://localhost:8750", {}, false},  // another origin
      {loopback, "127.0.0.1:8750", "null", {}, false},
      {loopback, "127.0.0.1:8750", {}, "cross-site", false},
      {loopback, "127.0.0.1:8750", {}, "same-site", false},
      {loopback, "127.0.0.1:8750", {}, "none", true},
      {everywhere, "192.168.1.9:8750", {}, {}, true},
      {everywhere, "[fe80::1]:8750", {}, {}, true},
      {everywhere, "attacker.example:8750", {}, {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(request_allowed(c.address, c.host, c.origin, c.site), c.allowed)
        << c.address.host << " asked by " << c.host << " " << c.origin.value_or("-") << " " << c.site.value_or("-");
  }
  EXPECT_EQ(loopback.url(), "http://127.0.0.1:8750/");
  // url() brackets an IPv6 literal and ends with "/".
  EXPECT_EQ((ListenAddress{"::1", 80}).url(), "http://[::1]:80/");
}

}  // namespace
}  // namespace sb
