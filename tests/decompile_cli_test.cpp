// The decompile and diff commands end to end: the real program in a
// temporary folder, on the embedded scenario and on files spoiled on purpose.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "format/binary_decoder.h"
#include "tests/program_runner.h"
#include "tests/cli_fixture.h"
#include "tests/test_support.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::slurp;

constexpr const char* kLineText = "Firenze_Bologna_linea.txt";
constexpr const char* kTrainText = "Firenze_Bologna_1536-.txt";
const std::vector<std::string> kBinaryFiles = {"Firenze_Bologna_linea.dat", "Firenze_Bologna_1536.sim",
                                               "Firenze_Bologna_1536.dat"};

using test::lines_of;

/// The embedded scenario's descriptions in `src` and its binary files in `bin`.
class DecompileCli : public ::testing::Test {
 protected:
  DecompileCli() {
    // Every test starts from a fresh workspace: the sources command writes the embedded
    // descriptions into src, and compile turns them into the binary files in bin. These are
    // non-fatal checks, so a failure here is recorded and the test body still runs; later failures
    // may come from it.
    fs::create_directories(ws());
    // The capture folder sits beside ws, not inside it. Nothing placed there can show up in a
    // names_in listing of a workspace folder.
    fs::create_directories(tmp_.path() / "capture");
    // Paths such as "src" are relative. The tests later read the results at ws()/src, so every run
    // works from ws.
    EXPECT_EQ(run({"sources", "--out", "src"}).status, 0);
    EXPECT_EQ(
        run({"compile", "src/" + std::string(kLineText), "src/" + std::string(kTrainText), "--out", "bin"}).status, 0);
  }

  fs::path ws() const { return tmp_.path() / "ws"; }
  // Each call runs the real program once, with ws and the shared capture folder. It returns the
  // exit status and what was printed on standard output and standard error.
  Outcome run(const std::vector<std::string>& args) const {
    return test::run_program(ws(), tmp_.path() / "capture", args);
  }
  // Returns the whole file named relative to ws, so tests can compare files byte for byte.
  std::string get(const std::string& relative) const { return slurp(ws() / relative); }
  void put(const std::string& relative, const std::string& bytes) const {
    // Parent folders are created first, so a test can plant a file in a folder no run has made
    // yet, such as txt.
    fs::create_directories((ws() / relative).parent_path());
    // Written in binary mode, so "\r\n" line ends reach the file exactly as given.
    std::ofstream(ws() / relative, std::ios::binary) << bytes;
  }
  // Builds the "line,train" form that diff takes for a side given as texts. For example,
  // pair("src") gives "src/Firenze_Bologna_linea.txt,src/Firenze_Bologna_1536-.txt".
  std::string pair(const std::string& folder) const {
    return folder + "/" + kLineText + "," + folder + "/" + kTrainText;
  }
  /// Everything `folder` holds, name by name.
  std::vector<std::string> names_in(const std::string& folder) const {
    std::vector<std::string> names;
    // A missing folder gives an empty list. Refusal tests can then check that nothing was written,
    // whether or not the program created the folder.
    if (!fs::exists(ws() / folder)) return names;
    for (const auto& e : fs::directory_iterator(ws() / folder)) names.push_back(e.path().filename().string());
    // Sorting makes the result independent of directory order. kTrainText comes before kLineText
    // because '1' sorts before 'l'.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  test::TempDir tmp_;
};

// A full round trip: bin is turned into texts in txt, the texts are compiled into a separate
// folder, and each binary file must match the original.
TEST_F(DecompileCli, WrittenDescriptionsCompileBackToTheSameBytes) {
  const Outcome o = run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "txt"});
  ASSERT_EQ(o.status, 0) << o.err;
  // A clean scenario gives no warnings at all on standard error.
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(lines_of(o.out).front(), "wrote txt/Firenze_Bologna_linea.txt and txt/Firenze_Bologna_1536-.txt");
  // The order follows names_in's sorting, not the order the files were written in.
  EXPECT_EQ(names_in("txt"), (std::vector<std::string>{kTrainText, kLineText}));
  // The reader skips the preamble: the descriptions begin where it ends.
  EXPECT_EQ(get("txt/" + std::string(kLineText)).rfind("- ", 0), 0u);
  // The texts are compiled into "again" so that bin stays untouched as the reference.
  ASSERT_EQ(
      run({"compile", "txt/" + std::string(kLineText), "txt/" + std::string(kTrainText), "--out", "again"}).status, 0);
  // Streaming the file name makes a failure say which of the three binaries differs.
  for (const std::string& file : kBinaryFiles) EXPECT_EQ(get("again/" + file), get("bin/" + file)) << file;
}

// Turning bin into texts, compiling those texts, and turning the result back into texts must
// reproduce the texts unchanged. Text output is a fixed point after one pass.
TEST_F(DecompileCli, DecompilingTheCompileOfDecompiledTextsGivesTheSameTexts) {
  ASSERT_EQ(run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "one"}).status, 0);
  // Compiling into "one" puts the binaries in the same folder as the texts they came from. The
  // next step reads them from there.
  ASSERT_EQ(run({"compile", "one/" + std::string(kLineText), "one/" + std::string(kTrainText), "--out", "one"}).status,
            0);
  ASSERT_EQ(run({"decompile", "Firenze_Bologna", "1536", "--dir", "one", "--out", "two"}).status, 0);
  EXPECT_EQ(get("two/" + std::string(kLineText)), get("one/" + std::string(kLineText)));
  EXPECT_EQ(get("two/" + std::string(kTrainText)), get("one/" + std::string(kTrainText)));
}

TEST_F(DecompileCli, ExistingDescriptionsAreKeptUnlessForced) {
  // A foreign file with CRLF content sits where the train description would be written.
  put("txt/" + std::string(kTrainText), "my own edits\r\n");
  const Outcome kept = run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "txt"});
  // Exit status 1 marks a refusal, and standard output stays empty.
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(kept.out, "");
  EXPECT_EQ(kept.err, "not decompiled: 'txt/Firenze_Bologna_1536-.txt' already exists; use --force to replace it\n");
  EXPECT_EQ(get("txt/" + std::string(kTrainText)), "my own edits\r\n");
  // The line description is missing too, so the existing file is found before either output is
  // written.
  EXPECT_EQ(names_in("txt"), std::vector<std::string>{kTrainText}) << "neither description is written";

  // With --force the planted file is replaced. "[stazioni]" shows it now holds a real train
  // description.
  const Outcome forced = run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "txt", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(get("txt/" + std::string(kTrainText)).find("[stazioni]"), std::string::npos);
  EXPECT_EQ(names_in("txt"), (std::vector<std::string>{kTrainText, kLineText}));
}

TEST_F(DecompileCli, TheTwoDescriptionsAreWrittenAsASetBothOrNeither) {
  put("txt/" + std::string(kLineText), "older line\r\n");
  // A folder at the train description's path makes that write fail even with --force.
  fs::create_directories(ws() / "txt" / kTrainText);  // a folder where the train description goes
  const Outcome o = run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "txt", "--force"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find(kTrainText), std::string::npos) << o.err;
  // The older line text must still be there. When one of the pair cannot be written, the other is
  // not left changed.
  EXPECT_EQ(get("txt/" + std::string(kLineText)), "older line\r\n");
}

TEST_F(DecompileCli, AnOutputThatIsAnInputIsAUsageErrorAndTheInputStays) {
  fs::create_directories(ws() / "txt");
  // The output name is a link to a binary input. The absolute target makes the link resolve
  // whatever folder the program runs from.
  fs::create_symlink(fs::absolute(ws() / "bin/Firenze_Bologna_linea.dat"), ws() / "txt" / kLineText);
  const std::string before = get("bin/Firenze_Bologna_linea.dat");
  const Outcome o = run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "txt", "--force"});
  // Status 2 is a usage error, distinct from the refusal status 1. The input's bytes must come
  // through unchanged.
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("would replace the input"), std::string::npos) << o.err;
  EXPECT_EQ(get("bin/Firenze_Bologna_linea.dat"), before);
}

/// A spoiled input and the words its one-line refusal must hold.
struct Spoiled {
  const char* label;
  // Receives ws/bin and damages one of the compiled files in place before the run.
  std::function<void(const fs::path& bin)> spoil;
  const char* names;  ///< a part of the refusal
};

// gtest prints the label, not the struct's raw bytes, when naming or reporting a case.
void PrintTo(const Spoiled& s, std::ostream* os) { *os << s.label; }

class DecompileRefusals : public DecompileCli, public ::testing::WithParamInterface<Spoiled> {};

void overwrite(const fs::path& file, std::size_t offset, const std::string& bytes) {
  // Opened for both reading and writing, so the file keeps its length. Opening for output only
  // would truncate it.
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  // Replaces bytes.size() bytes starting at offset and leaves the rest of the file as compiled.
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each spoiled input is tried twice, as text and as JSON. The first refused run wrote nothing, so
// the second is not blocked by outputs already being there.
TEST_P(DecompileRefusals, RefusedWithOneLineExitOneAndNothingWritten) {
  GetParam().spoil(ws() / "bin");
  const Outcome o = run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_EQ(o.err.rfind("not decompiled: ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find(GetParam().names), std::string::npos) << o.err;
  EXPECT_TRUE(names_in("txt").empty());

  const Outcome json = run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "txt", "--json"});
  EXPECT_EQ(json.status, 1);
  // parse throws if standard output is not a single JSON document, and gtest reports that as a
  // failure of this case.
  const auto j = nlohmann::json::parse(json.out);
  // A refusal still gives the outputs key, as an empty array, beside the refusal text.
  EXPECT_EQ(j["outputs"], nlohmann::json::array());
  ASSERT_TRUE(j["refusal"].is_string());
  EXPECT_NE(j["refusal"].get<std::string>().find(GetParam().names), std::string::npos);
  EXPECT_TRUE(names_in("txt").empty());
}

// Two cases overwrite a few bytes of the track file, one cuts it short, and two take the profile
// away or put a folder in its place. The last lambda makes each label the case's test name, so
// labels must stay unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecompileRefusals,
    ::testing::Values(
        Spoiled{
            "competition_code",
            [](const fs::path& bin) { overwrite(bin / "Firenze_Bologna_1536.dat", 15 + 3, std::string(2, '\x7f')); },
            "track cell 1 carries competition code"},
        Spoiled{"format_stamp",
                [](const fs::path& bin) { overwrite(bin / "Firenze_Bologna_1536.dat", 15 + 1, std::string(2, '\0')); },
                "format stamp"},
        Spoiled{"truncated_track",
                [](const fs::path& bin) { fs::resize_file(bin / "Firenze_Bologna_1536.dat", 2080 * 15 + 7); },
                "bin/Firenze_Bologna_1536.dat: at offset"},
        Spoiled{"missing_profile", [](const fs::path& bin) { fs::remove(bin / "Firenze_Bologna_1536.sim"); },
                "bin/Firenze_Bologna_1536.sim"},
        Spoiled{"profile_is_a_folder",
                [](const fs::path& bin) {
                  // Removing the file and creating a folder of the same name leaves the profile
                  // path present but not a regular file.
                  fs::remove(bin / "Firenze_Bologna_1536.sim");
                  fs::create_directory(bin / "Firenze_Bologna_1536.sim");
                },
                "a directory"}),
    [](const auto& info) { return std::string(info.param.label); });

// The three files are copied under Roma/7 names but keep their Firenze_Bologna contents. The
// program must notice the names inside and refuse.
TEST_F(DecompileCli, FilesOfAnotherIdentityAreRefusedByName) {
  for (const auto& [from, to] :
       std::vector<std::pair<std::string, std::string>>{{"Firenze_Bologna_linea.dat", "Roma_linea.dat"},
                                                        {"Firenze_Bologna_1536.sim", "Roma_7.sim"},
                                                        {"Firenze_Bologna_1536.dat", "Roma_7.dat"}}) {
    fs::copy_file(ws() / "bin" / from, ws() / "bin" / to);
  }
  // Both the line name and the train number differ from the contents, and the expected message
  // names the line mismatch.
  const Outcome o = run({"decompile", "Roma", "7", "--dir", "bin", "--out", "txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err,
            "not decompiled: profile entry 85 names the line 'Firenze_Bologna', not 'Roma': the files belong to "
            "another identity\n");
  EXPECT_TRUE(names_in("txt").empty());
}

TEST_F(DecompileCli, JsonNamesTheOutputsNoRefusalAndTheUnknownKinds) {
  const Outcome o = run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "txt", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The JSON report is a single line.
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1);
  // ordered_json keeps keys in the order printed, so the check below tests the program's key order
  // rather than a sorted one.
  const auto j = nlohmann::ordered_json::parse(o.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : j.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"outputs", "refusal", "unknown"}));
  EXPECT_EQ(j["outputs"], (nlohmann::ordered_json{"txt/Firenze_Bologna_linea.txt", "txt/Firenze_Bologna_1536-.txt"}));
  EXPECT_TRUE(j["refusal"].is_null());
  ASSERT_TRUE(j["unknown"].is_array());
  // At least one unknown kind is required; otherwise the loop below would check nothing.
  ASSERT_FALSE(j["unknown"].empty());
  // Each kind the JSON names is listed in the preamble of both texts.
  const std::string line = get("txt/" + std::string(kLineText));
  // Each kind named in the JSON must also appear in the line description's text.
  for (const auto& kind : j["unknown"]) {
    EXPECT_NE(line.find(kind.get<std::string>()), std::string::npos) << kind;
  }
}

// These cover missing arguments, names holding path characters, an unknown option, diff with one
// side, and a line name starting with a dot. Each must exit 2 with a message; args.back() labels
// which one failed.
TEST_F(DecompileCli, UsageErrors) {
  const std::vector<std::vector<std::string>> lines = {
      {"decompile"},
      {"decompile", "Firenze_Bologna"},
      {"decompile", "../x", "1536"},
      {"decompile", "Firenze_Bologna", "15/36"},
      {"decompile", "Firenze_Bologna", "1536", "--bogus"},
      {"diff", "bin"},
      {"diff", "bin", "bin", "--line-name", ".hidden"},
  };
  for (const auto& args : lines) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 2) << args.back();
    EXPECT_FALSE(o.err.empty()) << args.back();
  }
}

// ---- diff ----

TEST_F(DecompileCli, DiffOfTheSameScenarioIsSilentAndExitsZero) {
  // Binary against binary, binary against texts, and texts against texts. Text sides are compiled
  // before comparing, so equal scenarios give no output and status 0.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"diff", "bin", "bin"},
                                               {"diff", "bin", pair("src")},
                                               {"diff", pair("src"), pair("src")}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << args[1] << " " << args[2] << ": " << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
  }
  // The JSON form also reports each side's identity, here taken from A's line name and B's train
  // number.
  const Outcome json = run({"diff", "bin", pair("src"), "--json"});
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["same"], true);
  EXPECT_EQ(j["differences"], nlohmann::json::array());
  EXPECT_EQ(j["a"]["line_name"], "Firenze_Bologna");
  EXPECT_EQ(j["b"]["train_number"], "1536");
}

// The two sides load at once; the report still names A when both fail.
TEST_F(DecompileCli, DiffNamesTheFirstSideThatCannotBeRead) {
  // Both sides missing, only B missing, only A missing. named is the side the message must quote;
  // when both fail it is A.
  const struct {
    const char* a;
    const char* b;
    const char* named;
  } cases[] = {{"no_a", "no_b", "no_a"}, {"bin", "no_b", "no_b"}, {"no_a", "bin", "no_a"}};
  for (const auto& c : cases) {
    const Outcome o = run({"diff", c.a, c.b});
    EXPECT_EQ(o.status, 2) << c.a << " " << c.b;
    EXPECT_EQ(o.out, "");
    EXPECT_NE(o.err.find(std::string("'") + c.named + "'"), std::string::npos) << o.err;
    const char* other = c.named == c.a ? c.b : c.a;
    // The side not named must not be quoted in the message, so exactly one side is reported.
    EXPECT_EQ(o.err.find(std::string("'") + other + "'"), std::string::npos) << o.err;
  }
}

// Changes the time on one station line of the texts written from bin, then compares bin with those
// texts.
TEST_F(DecompileCli, DiffAfterAStationTimeChangeNamesTheStationAndBothTimes) {
  ASSERT_EQ(run({"decompile", "Firenze_Bologna", "1536", "--dir", "bin", "--out", "txt"}).status, 0);
  std::string train = get("txt/" + std::string(kTrainText));
  // This must match the written layout exactly, spaces included. The ASSERT stops the test if the
  // layout changes.
  const std::string old_line = "  120,   0, 0, 0, FIRENZE RIFREDI";
  ASSERT_NE(train.find(old_line), std::string::npos);
  // The three time fields 19, 14 and 30 are expected back as 19:14:30. The other side keeps
  // 00:00:00.
  train.replace(train.find(old_line), old_line.size(), "  120,  19,14,30, FIRENZE RIFREDI");
  put("txt/" + std::string(kTrainText), train);

  const Outcome o = run({"diff", "bin", pair("txt")});
  EXPECT_EQ(o.status, 1);
  // Status 1 means the sides differ. The single line gives the station's position in metres, the
  // kind of change, and the old and new values.
  EXPECT_EQ(o.out, "2750 m: station FIRENZE RIFREDI retimed: time 00:00:00 -> 19:14:30\n");
  const Outcome json = run({"diff", "bin", pair("txt"), "--json"});
  EXPECT_EQ(json.status, 1);
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_EQ(j["same"], false);
  ASSERT_EQ(j["differences"].size(), 1u);
  const auto& d = j["differences"][0];
  EXPECT_EQ(d["element"], "station");
  EXPECT_EQ(d["name"], "FIRENZE RIFREDI");
  EXPECT_EQ(d["change"], "retimed");
  EXPECT_EQ(d["position_m"], 2750);
  // The values array lists each changed field with its A and B values.
  EXPECT_EQ(d["values"], nlohmann::json::parse(R"([{"name":"time","a":"00:00:00","b":"19:14:30"}])"));
}

/// One edit of the embedded descriptions and the line diff must print for it.
struct ElementChange {
  const char* label;
  bool in_line_description;
  // Only the first occurrence is replaced, so the text must be unique enough to hit the intended
  // element.
  const char* from;  ///< text replaced, its first occurrence
  const char* to;
  const char* expected;  ///< a line of diff's output
  // When false, the edit may cause other lines too, and the expected line need only be among them.
  bool only = true;      ///< and the only one
};

void PrintTo(const ElementChange& c, std::ostream* os) { *os << c.label; }

class DiffElements : public DecompileCli, public ::testing::WithParamInterface<ElementChange> {};

// Edits the embedded texts in src and compares them with bin, which still holds the compile of the
// unedited texts.
TEST_P(DiffElements, EachChangeIsNamedInTheAuthorsTerms) {
  const ElementChange& c = GetParam();
  const std::string file = std::string("src/") + (c.in_line_description ? kLineText : kTrainText);
  std::string text = get(file);
  const auto at = text.find(c.from);
  ASSERT_NE(at, std::string::npos) << c.from;
  text.replace(at, std::string(c.from).size(), c.to);
  put(file, text);

  const Outcome o = run({"diff", "bin", pair("src")});
  // Exit status 1 means different; o.err is shown in case the edited text failed to compile.
  EXPECT_EQ(o.status, 1) << o.err;
  const std::vector<std::string> lines = lines_of(o.out);
  if (c.only) {
    EXPECT_EQ(lines, std::vector<std::string>{c.expected});
  } else {
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected), lines.end()) << o.out;
  }
}

// Each edit must still compile, and its label becomes the case's test name. Two cases, line_length
// and station_moved, expect further lines besides their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffElements,
    ::testing::Values(
        ElementChange{"clock", false, "orologio,    19 ", "orologio,    18 ", "settings: clock 19:09:40 -> 18:09:40"},
        ElementChange{"coaches", false, "numero vetture,    12", "numero vetture,    11", "settings: coaches 12 -> 11"},
        ElementChange{"background", true, "sfondo due,    1", "sfondo due,    2", "settings: background two 1 -> 2"},
        ElementChange{"repetition", true, "ripetizione segnali 4 codici,    1050,    95500",
                      "ripetizione segnali 9 codici,    1050,    95500",
                      "settings: signal repetition 1050 to 95500 m, 4 codes -> 1050 to 95500 m, 9 codes"},
        ElementChange{"line_length", true, "lunghezza percorso,    97000", "lunghezza percorso,    97500",
                      "settings: line length 97000 -> 97500", false},
        ElementChange{"curve_class", true, "curvas2,  1000,  400", "curvas3,  1000,  400",
                      "1000 to 1400 m: curve changed: keyword curvas2 -> curvas3"},
        ElementChange{"curve_length", true, "curvad1,  1700,  1300", "curvad1,  1700,  1500",
                      "1700 to 3000 m: curve changed: length 1300 -> 1500"},
        ElementChange{"curve_removed", true, "curvas3,  8500,  300", "- no curve",
                      "8500 to 8800 m: curve removed (keyword curvas3, length 300)"},
        ElementChange{"gradient", true, "pendenza,  3500,   5", "pendenza,  3500,   6",
                      "3500 to 3800 m: gradient changed: 5 -> 6 per mille"},
        ElementChange{"speed_limit", false, "velocita,    3300,   160", "velocita,    3300,   150",
                      "3300 to 6650 m: speed limit changed: 160 -> 150 km/h"},
        ElementChange{"adhesion", false, "aderenza,   0,    100", "aderenza,   0,    90",
                      "0 to 103900 m: adhesion changed: 100 -> 90"},
        ElementChange{"mountain", true, "montagna,   18800,  18850,  2", "montagna,   18800,  18850,  1",
                      "18800 to 18850 m: mountain kind changed: 2 -> 1"},
        ElementChange{"station_moved", false, "stazione,    5200, 12,", "stazione,    5300, 12,",
                      "5200 m: station FIRENZE CASTELLO moved: position 5200 -> 5300 m", false},
        ElementChange{"station_renamed", false, "0, 0, 0, VAIANO", "0, 0, 0, VAIANO NUOVA",
                      "26200 m: station VAIANO renamed: name VAIANO -> VAIANO NUOVA"},
        ElementChange{"station_changed", false, "stazione,   26200, 12,  500,  0, 0, 1,  1,1,0,",
                      "stazione,   26200, 12,  500,  0, 0, 1,  1,2,0,",
                      "26200 m: station VAIANO changed: word 2 1 -> 2"},
        ElementChange{"signal_removed", false, "segnale,   15400,   2, 4, 1,  1, 0,    0,  0,0,0, 0", "- gone",
                      "15400 m: signal removed (sx 2, s1 4, s2 1, s3 1, rapp 0, dx 0, d1 0, d2 0, d3 0, tempo 0)"},
        ElementChange{"signal_moved", false, "segnale,   15400,", "segnale,   15300,",
                      "15400 m: signal moved: position 15400 -> 15300 m"},
        ElementChange{"signal_changed", false, "segnale,   20100,   1, 4, 0,", "segnale,   20100,   1, 5, 0,",
                      "20100 m: signal changed: s1 4 -> 5"},
        ElementChange{"slowdown", false, "rallentamento,   70850,    30,", "rallentamento,   70850,    40,",
                      "70850 m: slowdown changed: v 30 -> 40"},
        ElementChange{"speed_board", true, "indicatori_vmax,  3300,  140,", "indicatori_vmax,  3300,  145,",
                      "3300 m: speed board changed: vas 140 -> 145"},
        ElementChange{"indication_board", true, "(VIADOTTO)(SETTA   )", "(VIADOTTO)(SETTA NUOVO)",
                      "70250 m: indication board changed: text (VIADOTTO)(SETTA   ) -> (VIADOTTO)(SETTA NUOVO)"},
        ElementChange{"abbattimento", false, "[segnali]", "abbattimento,  20000,  120\r\n[segnali]",
                      "20000 m: abbattimento point added (value 120, placed by the description)"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DecompileCli, DiffTellsWhichSideCompilesWithAFault) {
  std::string train = get("src/" + std::string(kTrainText));
  // Adds a signal line at 15400 m, where the embedded train text already has a signal. The text
  // still compiles, but with a fault.
  train.replace(train.find("[codici]"), 8, "segnale,   15400,   1, 4, 1,  1, 0,    0,  0,0,0, 0\r\n[codici]");
  put("src/" + std::string(kTrainText), train);
  const Outcome o = run({"diff", "bin", pair("src")});
  // The sides still differ, so status stays 1. The fault appears only as a note on standard error
  // naming side B.
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("note: B compiles with a fault"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("error 16"), std::string::npos) << o.err;
  const auto j = nlohmann::json::parse(run({"diff", "bin", pair("src"), "--json"}).out);
  // In JSON each side carries a fault entry: null for A, and the fault's text for B.
  EXPECT_TRUE(j["a"]["fault"].is_null());
  EXPECT_NE(j["b"]["fault"].get<std::string>().find("error 16"), std::string::npos);
}

TEST_F(DecompileCli, DiffFindsTheScenarioOfAFolderOrIsToldWhich) {
  fs::create_directories(ws() / "two");
  // Copying the three files and then a second train's pair leaves "two" holding two scenarios of
  // one line.
  for (const std::string& file : kBinaryFiles) fs::copy_file(ws() / "bin" / file, ws() / "two" / file);
  fs::copy_file(ws() / "bin/Firenze_Bologna_1536.sim", ws() / "two/Firenze_Bologna_99.sim");
  fs::copy_file(ws() / "bin/Firenze_Bologna_1536.dat", ws() / "two/Firenze_Bologna_99.dat");
  const Outcome several = run({"diff", "bin", "two"});
  // Without a choice the folder is ambiguous, so this is a usage error listing both scenarios.
  EXPECT_EQ(several.status, 2);
  EXPECT_EQ(several.err,
            "scenario_builder diff: 'two' holds several scenarios (Firenze_Bologna 1536, Firenze_Bologna 99): say "
            "which with --line-name and --train-number\n");
  // The line name is shared, so the train number alone picks out the scenario.
  EXPECT_EQ(run({"diff", "bin", "two", "--train-number", "1536"}).status, 0);
  const Outcome none = run({"diff", "bin", "src"});
  EXPECT_EQ(none.status, 2);
  // src holds only the texts, not the three binary files diff looks for in a folder.
  EXPECT_NE(none.err.find("'src' holds no scenario's three files"), std::string::npos) << none.err;
  // A text pair whose files do not exist is also status 2, and the message names the line file.
  const Outcome missing = run({"diff", "bin", "src/none_linea.txt,src/none_1-.txt"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("src/none_linea.txt"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace sb

namespace sb {
namespace {

/// A folder side whose file cannot be decoded: the file spoiled, the side, and
/// how it is spoiled.
struct UndecodableSide {
  // The binary file to spoil inside the copied folder.
  const char* file;
  bool side_a;
  // An empty string leaves the file empty.
  const char* bytes;  ///< the whole spoiled file; nullptr: its first 7 bytes
};

// Prints the file, the side, and whether it was replaced or cut, so each case reads clearly in
// reports.
void PrintTo(const UndecodableSide& c, std::ostream* os) {
  *os << c.file << (c.side_a ? " on side A" : " on side B") << (c.bytes ? ", replaced" : ", cut");
}

class DiffUndecodable : public DecompileCli, public ::testing::WithParamInterface<UndecodableSide> {};

TEST_P(DiffUndecodable, IsOneLineNamingTheFileWithStatusTwo) {
  const UndecodableSide& c = GetParam();
  // A folder name longer than a short string's inline room.
  const std::string folder = "abcdefghijklmnopqrstuvwxyz";
  fs::create_directories(ws() / folder);
  for (const std::string& file : kBinaryFiles) fs::copy_file(ws() / "bin" / file, ws() / folder / file);
  // The file's full compiled content, of which only the first 7 bytes are kept when bytes is
  // nullptr.
  const std::string whole = get(folder + "/" + c.file);
  put(folder + "/" + c.file, c.bytes ? std::string(c.bytes) : whole.substr(0, 7));
  // The spoiled folder becomes side A or side B, and bin is the other side.
  const std::string a = c.side_a ? folder : "bin";
  const std::string b = c.side_a ? "bin" : folder;

  const Outcome o = run({"diff", a, b});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find(c.file), std::string::npos) << o.err;

  const Outcome json = run({"diff", a, b, "--json"});
  EXPECT_EQ(json.status, 2);
  const auto j = nlohmann::json::parse(json.out);
  // The JSON for an unreadable side is an object with one key, "error".
  ASSERT_EQ(j.size(), 1u) << json.out;
  EXPECT_NE(j["error"].get<std::string>().find(c.file), std::string::npos) << json.out;
}

// Each of the three files is spoiled once on each side, emptied, cut or replaced.
INSTANTIATE_TEST_SUITE_P(EachFile, DiffUndecodable,
                         ::testing::Values(UndecodableSide{"Firenze_Bologna_linea.dat", true, ""},
                                           UndecodableSide{"Firenze_Bologna_linea.dat", false, nullptr},
                                           UndecodableSide{"Firenze_Bologna_1536.sim", true, nullptr},
                                           UndecodableSide{"Firenze_Bologna_1536.sim", false, "x"},
                                           UndecodableSide{"Firenze_Bologna_1536.dat", true, "0123456789abcdefg"},
                                           UndecodableSide{"Firenze_Bologna_1536.dat", false, ""}));

// Makes the sides differ, then sends standard output to a place where writing fails. A status of 1
// there would wrongly claim a report of differences was delivered.
TEST_F(DecompileCli, DiffWhoseReportCannotBeWrittenEndsWithTwoNotWithDifferent) {
  std::string train = get("src/" + std::string(kTrainText));
  train.replace(train.find("orologio,    19 "), 16, "orologio,    18 ");
  put("src/" + std::string(kTrainText), train);
  // 1 would read "different"; a report lost on the way is trouble.
  for (const bool json : {false, true}) {
    std::vector<std::string> args = {"diff", "bin", pair("src")};
    if (json) args.push_back("--json");
    // ws().parent_path() is tmp_'s folder, so this reaches the same capture folder that run uses.
    const Outcome o = test::run_program(ws(), ws().parent_path() / "capture", args, ">/dev/full");
    EXPECT_EQ(o.status, 2) << json;
    EXPECT_NE(o.err.find("cannot write to standard output"), std::string::npos) << o.err;
  }
  // Nothing to write: the same scenarios are still "the same".
  const Outcome same = test::run_program(ws(), ws().parent_path() / "capture", {"diff", "bin", "bin"}, ">/dev/full");
  // Equal scenarios print nothing, so a failing standard output does not change their status 0.
  EXPECT_EQ(same.status, 0) << same.err;
}

}  // namespace
}  // namespace sb
