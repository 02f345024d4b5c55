// The authors' command line, run as a person would: the real executable in a
// temporary folder, its exit status, its two streams and the files it leaves.

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/folder_lock.h"
#include "platform/temporaries.h"
#include "tests/background_program.h"
#include "tests/program_runner.h"
#include "tests/sha256.h"
#include "tests/golden_digests.h"
#include "tests/test_support.h"
#include "tests/cli_fixture.h"
#include "tests/test_paths.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::Outcome;
using test::slurp;


// The names the sources verb writes; compile takes the line name from the part before "_linea" and
// the train number from between the last underscore and the "-", here Firenze_Bologna and 1536.
constexpr const char* kEmbeddedLine = "Firenze_Bologna_linea.txt";
constexpr const char* kEmbeddedTrain = "Firenze_Bologna_1536-.txt";

// Counts line feeds only, so a one-line report ending in '\n' counts 1, and a last line without
// its end is not counted.
std::size_t line_count(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

using test::lines_of;

/// A workspace folder the program runs in (its current folder), and a
/// separate folder for the captured streams so they never show in listings.
class Cli : public ::testing::Test {
 protected:
  // Both folders must exist before the first run: ws is the program's current folder, and capture
  // receives its streams.
  Cli() {
    fs::create_directories(ws());
    fs::create_directories(tmp_.path() / "capture");
  }

  // Recomputed from tmp_ on each call, so it stays valid as long as the fixture lives.
  const fs::path ws() const { return tmp_.path() / "ws"; }

  Outcome run(const std::vector<std::string>& args) const {
    // Runs the real executable with ws as its current folder and returns its exit status and both
    // streams.
    return test::run_program(ws(), tmp_.path() / "capture", args);
  }
  /// The same with standard output redirected as the shell redirection says.
  Outcome run_with_output(const std::vector<std::string>& args, const std::string& redirection) const {
    // The redirection is shell text such as ">/dev/full" or ">&-", used by the standard-output
    // tests.
    return test::run_program(ws(), tmp_.path() / "capture", args, redirection);
  }

  void put(const std::string& relative, const std::string& bytes) const {
    // Missing parent folders are made first; binary mode keeps CRLF and every other byte as given.
    const fs::path path = ws() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string get(const std::string& relative) const { return slurp(ws() / relative); }

  /// Every entry under the workspace: relative path -> digest of its bytes ("/" for a folder).
  std::map<std::string, std::string> listing(const std::string& relative = "") const {
    // Keys are paths relative to `relative`, values a SHA-256 digest, so two listings compare
    // equal only if no entry was added, removed or changed.
    std::map<std::string, std::string> entries;
    const fs::path root = ws() / relative;
    // A missing folder gives an empty map rather than an error.
    if (!fs::exists(root)) return entries;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      // generic_string uses '/', so keys read "deep/bin/x" as the tests spell them.
      const std::string name = fs::relative(e.path(), root).generic_string();
      entries[name] = e.is_directory() ? "/" : test::sha256_hex(slurp(e.path()));
    }
    return entries;
  }

  /// Names of the plain files directly inside a workspace folder.
  std::vector<std::string> files_in(const std::string& relative) const {
    std::vector<std::string> names;
    // A missing folder, or a file where it would be, gives an empty list, which is what the tests
    // expecting nothing written compare against.
    if (!fs::is_directory(ws() / relative)) return names;
    for (const auto& e : fs::directory_iterator(ws() / relative)) names.push_back(e.path().filename().string());
    // Sorted, so it compares equal with sorted(...) whatever order the directory gives.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  test::TempDir tmp_;
};

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The three files one build writes, in the order the JSON outputs list them: line image, profile,
// track. E.g. ("Prova", "42") gives Prova_linea.dat, Prova_42.sim and Prova_42.dat.
std::vector<std::string> binaries(const std::string& name, const std::string& number) {
  return {name + "_linea.dat", name + "_" + number + ".sim", name + "_" + number + ".dat"};
}

// ---- Reading back the identity from the written files -----------------------

std::int32_t le(const std::string& bytes, std::size_t at, int width) {
  // Reads `width` bytes at `at` as little-endian: the loop starts at the highest byte and shifts
  // each lower one in, so bytes 34 12 give 0x1234; at() throws if the bytes run past the end.
  std::uint32_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + i));
  // A two-byte value is sign-extended through int16_t, so FF FF gives -1; callers that want a
  // length cast it back to uint16_t.
  if (width == 2) return static_cast<std::int16_t>(v);
  return static_cast<std::int32_t>(v);
}

// The text of a profile header entry and two numbers read after it: word1 right after the text,
// number4 14 bytes after it.
struct ProfileEntry {
  std::string text;
  std::int32_t word1 = 0;
  std::int32_t number4 = 0;
};

/// Header entry `index` of a profile file: 34 bytes plus its text each.
ProfileEntry profile_entry(const std::string& sim, int index) {
  std::size_t at = 0;
  // Entries differ in length, 34 bytes plus their text, whose length is the two bytes at offset
  // 14; reaching entry `index` means walking every entry before it.
  for (int i = 0; i < index; ++i) at += 34 + static_cast<std::uint16_t>(le(sim, at + 14, 2));
  // Read unsigned, so a text length above 32767 stays positive.
  const std::size_t n = static_cast<std::uint16_t>(le(sim, at + 14, 2));
  // The text starts at offset 16, and 18 fixed bytes follow it: word1 is the first two of them,
  // number4 the four from the 14th on.
  return {sim.substr(at + 16, n), le(sim, at + 16 + n, 2), le(sim, at + 30 + n, 4)};
}

/// The two competition codes of an identity, worked out by hand from the key.
std::pair<std::int32_t, std::int32_t> competition_codes(const std::string& name, const std::string& number) {
  // The key is the number, then the name, lowercased and followed by a fixed padding text, so even
  // a short identity has 25 bytes to sum.
  std::string key = number + name;
  // The cast through unsigned char keeps tolower defined for bytes above 0x7F.
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  key += "ppzzqqyyrrxxsswwttvvuukkjj";
  std::int32_t weighted = 0;
  std::int32_t plain = 0;
  // Only the first 25 bytes count, once weighted by their position 1 to 25 and once plain; e.g. a
  // key starting "7a" adds '7' once and 'a' twice to the weighted sum.
  for (int i = 0; i < 25; ++i) {
    weighted += (i + 1) * static_cast<unsigned char>(key[i]);
    plain += static_cast<unsigned char>(key[i]);
  }
  return {weighted, plain};
}

// ---- The embedded scenario, end to end ---------------------------------------

TEST_F(Cli, SourcesThenCompileInTheSameFolderGiveTheDefaultBuildsBytes) {
  const Outcome sources = run({"sources"});
  ASSERT_EQ(sources.status, 0) << sources.err;
  // Only the two descriptions: nothing compiled, nothing deleted.
  ASSERT_EQ(files_in(""), sorted({kEmbeddedLine, kEmbeddedTrain}));
  // The descriptions as sources wrote them, kept to show compile leaves them byte for byte as they
  // were.
  const std::string line = get(kEmbeddedLine);
  const std::string train = get(kEmbeddedTrain);

  // No --out: the outputs go into the current folder, ws.
  const Outcome compiled = run({"compile", kEmbeddedLine, kEmbeddedTrain});
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");
  // A clean build prints one line on standard output and nothing on standard error.
  EXPECT_EQ(line_count(compiled.out), 1u) << compiled.out;

  // Names derived from the file names; the default folder is the current one.
  EXPECT_EQ(files_in(""), sorted({kEmbeddedLine, kEmbeddedTrain, "Firenze_Bologna_linea.dat",
                                  "Firenze_Bologna_1536.sim", "Firenze_Bologna_1536.dat"}));
  // Each binary must match its golden digest, so this build is the default build byte for byte.
  EXPECT_EQ(test::sha256_hex(get("Firenze_Bologna_linea.dat")), test::golden("Firenze_Bologna_linea.dat").sha256);
  EXPECT_EQ(test::sha256_hex(get("Firenze_Bologna_1536.sim")), test::golden("Firenze_Bologna_1536.sim").sha256);
  EXPECT_EQ(test::sha256_hex(get("Firenze_Bologna_1536.dat")), test::golden("Firenze_Bologna_1536.dat").sha256);
  EXPECT_EQ(get(kEmbeddedLine), line);
  EXPECT_EQ(get(kEmbeddedTrain), train);
}

TEST_F(Cli, CompileWritesOnlyIntoItsOutFolderAndReportsTheFilesInOrder) {
  ASSERT_EQ(run({"sources", "--out", "src"}).status, 0);
  EXPECT_EQ(files_in("src"), sorted({kEmbeddedLine, kEmbeddedTrain}));
  // A snapshot after sources, so the comparison below isolates what compile adds.
  const auto before = listing();

  // The inputs under src and an out folder two levels deep, which compile must create.
  const Outcome o = run({"compile", std::string("src/") + kEmbeddedLine, std::string("src/") + kEmbeddedTrain, "--out",
                         "deep/bin", "--json"});
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(line_count(o.out), 1u) << o.out;
  ASSERT_TRUE(json::accept(o.out)) << o.out;
  const json j = json::parse(o.out);
  // A clean build reports code and position 0, and a null fatal and source.
  EXPECT_EQ(j["error_code"], 0);
  EXPECT_EQ(j["error_position"], 0);
  EXPECT_TRUE(j["fatal"].is_null());
  EXPECT_TRUE(j["source"]["file"].is_null());
  EXPECT_TRUE(j["source"]["line"].is_null());
  // outputs lists bare file names, in the order binaries gives.
  EXPECT_EQ(j["outputs"], json(binaries("Firenze_Bologna", "1536")));

  // The workspace gained the out folder and its three files, nothing else.
  auto after = listing();
  // Each erase must remove exactly one entry, proving each new file and both new folders exist;
  // what is left must equal the listing from before.
  for (const std::string& name : binaries("Firenze_Bologna", "1536")) {
    EXPECT_EQ(after.erase("deep/bin/" + name), 1u) << name;
  }
  EXPECT_EQ(after.erase("deep/bin"), 1u);
  EXPECT_EQ(after.erase("deep"), 1u);
  EXPECT_EQ(after, before);
  EXPECT_EQ(test::sha256_hex(get("deep/bin/Firenze_Bologna_1536.dat")), test::golden("Firenze_Bologna_1536.dat").sha256);
}

TEST_F(Cli, IdentityOptionsNameTheFilesAndEnterTheProfileAndTheCodes) {
  ASSERT_EQ(run({"sources", "--out", "src"}).status, 0);
  const std::string line = std::string("src/") + kEmbeddedLine;
  const std::string train = std::string("src/") + kEmbeddedTrain;
  // A default build into a and one under another name and number into b, from the same sources.
  ASSERT_EQ(run({"compile", line, train, "--out", "a"}).status, 0);
  const Outcome o = run({"compile", line, train, "--out", "b", "--line-name", "Altra_Linea", "--train-number", "7"});
  ASSERT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(files_in("b"), sorted(binaries("Altra_Linea", "7")));

  // The route plan does not depend on the identity.
  EXPECT_EQ(test::sha256_hex(get("b/Altra_Linea_linea.dat")), test::golden("Firenze_Bologna_linea.dat").sha256);

  const std::string old_sim = get("a/Firenze_Bologna_1536.sim");
  const std::string new_sim = get("b/Altra_Linea_7.sim");
  const auto [old_weighted, old_plain] = competition_codes("Firenze_Bologna", "1536");
  const auto [new_weighted, new_plain] = competition_codes("Altra_Linea", "7");
  // The two identities must give different codes, or the checks below could not tell the builds
  // apart.
  ASSERT_NE(old_weighted, new_weighted);
  ASSERT_NE(old_plain, new_plain);

  // Entry 85 holds the line name and entry 86 the train number; entry 85's number4 holds the
  // weighted code of its identity.
  const ProfileEntry old85 = profile_entry(old_sim, 85);
  const ProfileEntry new85 = profile_entry(new_sim, 85);
  EXPECT_EQ(old85.text, "Firenze_Bologna");
  EXPECT_EQ(new85.text, "Altra_Linea");
  EXPECT_EQ(profile_entry(new_sim, 86).text, "7");
  EXPECT_EQ(new85.word1, 610);
  EXPECT_EQ(old85.number4, old_weighted);
  EXPECT_EQ(new85.number4, new_weighted);
  EXPECT_EQ(new_sim.size(), old_sim.size() - 4 - 3);  // two texts shorter by 4 and 3

  // The track differs only in cell 1's payload word 2, the plain code.
  const std::string old_dat = get("a/Firenze_Bologna_1536.dat");
  std::string new_dat = get("b/Altra_Linea_7.dat");
  ASSERT_EQ(new_dat.size(), old_dat.size());
  // The plain code is the signed two bytes at offset 18 of the track, in both files.
  EXPECT_EQ(le(old_dat, 18, 2), old_plain);
  EXPECT_EQ(le(new_dat, 18, 2), new_plain);
  // Copying the old two bytes over the new ones must make the files equal, so nothing else
  // differs; the sizes are asserted first so the replace stays inside the file.
  new_dat.replace(18, 2, old_dat.substr(18, 2));
  // EXPECT_TRUE on == keeps a failure from printing both binary files in full.
  EXPECT_TRUE(new_dat == old_dat);
}

// ---- Faulty descriptions -----------------------------------------------------

constexpr const char* kLinePath = "in/Prova_linea.txt";
// Under in/, named so compile derives line name Prova and train number 42.
constexpr const char* kTrainPath = "in/Prova_42-.txt";

// A signal at 1050 m and a speed board at 1000 m; two copies of either in one description put a
// second element in the same cell.
const char* const kSignal1050 = "segnale,    1050,   1, 5, 1,  0, 0,    0,  0,0,0, 0";
const char* const kBoard1000 = "indicatori_vmax,  1000,  100,  100,  100,  0,  ,  ,  ,  0";

struct FaultCase {
  const char* label;
  const char* length;                    // value of the length line, line 2
  std::vector<std::string> line_extra;   // from line 5 of the line description on
  std::vector<std::string> train_extra;  // from line 4 of the train description on
  // Exit status: 3 for a recorded fault, 1 for a fatal build in these cases.
  int status;
  // The JSON error_code; 0 when the build ends fatally.
  int code;
  // The JSON error_position in metres; 0 when the fault has none.
  int position;
  int fatal;          // 0: none
  const char* file;   // "line", "train", or nullptr
  int line;           // 0: none
  int column;         // of the field at fault; 0: none
  bool writes_files;  // the three binaries are written when a faulty build is asked for
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

std::string crlf_lines(std::initializer_list<std::string> head, const std::vector<std::string>& extra) {
  std::string text;
  for (const std::string& l : head) text += l + "\r\n";
  for (const std::string& l : extra) text += l + "\r\n";
  return text + "[fine]\r\n";
}

class CliFaults : public Cli, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CliFaults, StatusJsonAndDiagnostic) {
  const FaultCase& c = GetParam();
  const std::string line_text =
      crlf_lines({"[generale]", std::string("lunghezza percorso,    ") + c.length, "[pendenze]", "pendenza,  0,   0"},
                 c.line_extra);
  const std::string train_text =
      crlf_lines({"[generale]", "aderenza,   0,    100", "velocita,   0,    100"}, c.train_extra);
  put(kLinePath, line_text);
  put(kTrainPath, train_text);
  const auto before = listing();

  // The JSON run comes first: one line on standard output, seven top-level members, and no files
  // in out.
  const Outcome o = run({"compile", kLinePath, kTrainPath, "--out", "out", "--json"});
  EXPECT_EQ(o.status, c.status) << o.err;
  ASSERT_EQ(line_count(o.out), 1u) << o.out << o.err;
  ASSERT_TRUE(json::accept(o.out)) << o.out;
  const json j = json::parse(o.out);
  // size counts top-level members: error_code, error_position, fatal, source, outputs, written and
  // message.
  EXPECT_EQ(j.size(), 7u) << j;
  EXPECT_EQ(j["error_code"], c.code);
  EXPECT_EQ(j["error_position"], c.position);
  // A fatal number appears only in fatal cases; otherwise fatal is null, not 0.
  EXPECT_EQ(j["fatal"], c.fatal ? json(c.fatal) : json(nullptr));
  EXPECT_EQ(j["source"]["file"], c.file ? json(c.file) : json(nullptr));
  EXPECT_EQ(j["source"]["line"], c.line ? json(c.line) : json(nullptr));
  // A faulty build writes nothing unless asked to.
  EXPECT_EQ(j["outputs"], json::array());
  EXPECT_EQ(j["written"], false);
  EXPECT_TRUE(files_in("out").empty());
  if (c.fatal) {
    // The fatal message is the build's own text, leading blank included.
    EXPECT_EQ(j["message"], " Errore n. " + std::to_string(c.fatal));
  }

  // Asked to, it writes what the simulator would read of it, with the same result.
  const Outcome faulty = run({"compile", kLinePath, kTrainPath, "--out", "faulty", "--json", "--write-faulty"});
  EXPECT_EQ(faulty.status, c.status) << faulty.err;
  const json f = json::parse(faulty.out);
  const std::vector<std::string> expected = c.writes_files ? binaries("Prova", "42") : std::vector<std::string>{};
  EXPECT_EQ(f["outputs"], json(expected));
  EXPECT_EQ(f["written"], c.writes_files);
  EXPECT_EQ(f["error_code"], c.code);
  // The message does not depend on whether files were written.
  EXPECT_EQ(f["message"], j["message"]);
  EXPECT_EQ(files_in("faulty"), sorted(expected));

  // Without --json the report goes to standard error and standard output stays empty.
  const Outcome human = run({"compile", kLinePath, kTrainPath, "--out", "human"});
  EXPECT_EQ(human.status, c.status);
  EXPECT_EQ(human.out, "");
  const std::vector<std::string> said = lines_of(human.err);
  ASSERT_FALSE(said.empty());
  if (c.fatal) {
    // The fatal message as the build shows it, then what took the place and the fix.
    ASSERT_EQ(said.size(), 3u) << human.err;
    EXPECT_EQ(said[0], " Errore n. " + std::to_string(c.fatal));
    // The note names what took cell 1 and its train line, 4, the only line these cases append.
    EXPECT_EQ(said[1].rfind("note: cell 1 is taken by the ", 0), 0u) << said[1];
    EXPECT_TRUE(said[1].ends_with(", train file line 4")) << said[1];
    EXPECT_EQ(said[2].rfind("help: Keep boards, slowdowns and abbattimento points out of the first 75 m", 0), 0u);
  } else {
    // The first line in the usual compiler form; then the quoted line, notes and help.
    const std::string& first = said.front();
    // The expected start is "path:line:column: error N: " with each part the case lacks left out;
    // e.g. SpeedBoardOnABoard gives "in/Prova_linea.txt:6:19: error 21: " and ApproachGroupBlocked
    // just "error 12: ".
    std::string prefix;
    if (c.file) prefix = std::string(std::string(c.file) == "line" ? kLinePath : kTrainPath) + ":";
    if (c.line) prefix += std::to_string(c.line) + ":";
    if (c.column) prefix += std::to_string(c.column) + ":";
    if (!prefix.empty()) prefix += " ";
    prefix += "error " + std::to_string(c.code) + ": ";
    EXPECT_EQ(first.rfind(prefix, 0), 0u) << first << "\nexpected to start with: " << prefix;
    // The headline ends with a pointer to the explain verb for its code.
    const std::string anchor = " [scenario_builder explain " + std::to_string(c.code) + "]";
    EXPECT_TRUE(first.ends_with(anchor)) << first;
    // The JSON message is exactly this headline.
    EXPECT_EQ(j["message"], first);
    // The position is shown only when it is not zero; e.g. SignalOnASignal shows "(position 1050
    // m)".
    const bool shows_position = first.find("(position ") != std::string::npos;
    EXPECT_EQ(shows_position, c.position != 0) << first;
    if (c.position) {
      EXPECT_NE(first.find("(position " + std::to_string(c.position) + " m)"), std::string::npos) << first;
    }
    // The help, then the one line that says the folder was left as it was.
    ASSERT_GE(said.size(), 2u);
    EXPECT_TRUE(said[said.size() - 2].starts_with("help: ")) << human.err;
    // The last line names the out folder and says it holds no earlier build of this identity.
    EXPECT_EQ(said.back(), "nothing written: the build has an error (code " + std::to_string(c.code) +
                               "); 'human' holds no earlier build of Prova 42 (--write-faulty writes it anyway)");
    if (c.column) {
      // The caret stands under the column named.
      ASSERT_GE(said.size(), 3u) << human.err;
      // The third line holds the caret under the quoted line: its distance from just after "| " is
      // column - 1, e.g. 18 characters for column 19.
      const std::string& caret = said[2];
      const auto bar = caret.find("| ");
      ASSERT_NE(bar, std::string::npos) << caret;
      EXPECT_EQ(caret.find('^') - (bar + 2), static_cast<std::size_t>(c.column - 1)) << human.err;
    }
  }

  // The descriptions stay as they were; nothing appears outside the out folders.
  auto after = listing();
  // Only the three out folders may be new; everything else, the descriptions included, must match
  // the listing from before.
  std::erase_if(after, [](const auto& e) {
    return e.first.starts_with("out") || e.first.starts_with("human") || e.first.starts_with("faulty");
  });
  EXPECT_EQ(after, before);
}

// The fatal numbers 1250 and 1251 come with status 1, code 0 and no place; every other case has
// status 3 and its code, and all but ApproachGroupBlocked a file, line and column.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliFaults,
    ::testing::Values(
        // line parser: a second board in the same cell; the faulty build has all its files
        FaultCase{"SpeedBoardOnABoard", "10000", {kBoard1000, kBoard1000}, {}, 3, 21, 1000, 0, "line", 6, 19, true},
        // a malformed length leaves no track, so nothing can be written
        FaultCase{"MalformedLength", "10x00", {}, {}, 3, 25, 0, 0, "line", 2, 24, false},
        FaultCase{"MalformedGradient", "10000", {"pendenza,  500,   2z"}, {}, 3, 25, 0, 0, "line", 5, 19, true},
        FaultCase{"GradientBeyondTrack", "10000", {"pendenza,  20000,   2"}, {}, 3, 15, 20000, 0, "line", 5, 12, true},
        // train parser
        FaultCase{"SignalOnASignal", "10000", {}, {kSignal1050, kSignal1050}, 3, 16, 1050, 0, "train", 5, 13, true},
        FaultCase{"MalformedSpeed", "10000", {}, {"velocita,   900,   1a0"}, 3, 25, 0, 0, "train", 4, 20, true},
        // post-pass: start cell 101, group 1 candidates 96, 95, 94 all taken
        FaultCase{"ApproachGroupBlocked",
                  "10000",
                  {},
                  {"rallentamento,   5000,   120,  500,  0,  0,  0", "abbattimento,  4800,  0",
                   "abbattimento,  4750,  0", "abbattimento,  4700,  0"},
                  3,
                  12,
                  5050,
                  0,
                  nullptr,
                  0,
                  0,
                  true},
        // a point with a value in cell 1 takes the format stamp's place
        FaultCase{"StampPlaceTaken", "10000", {}, {"abbattimento,  50,  100"}, 1, 0, 0, 1250, nullptr, 0, 0, false},
        // a slowdown starting in cell 1 at speed 0 puts its d_v into the code's place
        FaultCase{"CodePlaceTaken",
                  "10000",
                  {},
                  {"rallentamento,   0,   0,  200,  0,  0,  7"},
                  1,
                  0,
                  0,
                  1251,
                  nullptr,
                  0,
                  0,
                  false}),
    [](const auto& info) { return std::string(info.param.label); });

// A description is Windows-1252 text, so a bad field may hold bytes that are not UTF-8.
// The JSON report quotes it converted to UTF-8 instead of failing on it.
TEST_F(Cli, JsonSurvivesWindows1252BytesInAMalformedField) {
  put(kLinePath, std::string("[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   2\xe8\r\n"
                             "[fine]\r\n"));
  put(kTrainPath, test::kPlainTrain);
  const Outcome o = run({"compile", kLinePath, kTrainPath, "--out", "out", "--json"});
  EXPECT_EQ(o.status, 3) << o.err;
  ASSERT_TRUE(json::accept(o.out)) << o.out;
  const json j = json::parse(o.out);
  EXPECT_EQ(j["error_code"], 25);
  EXPECT_EQ(j["source"]["line"], 4);
}

// ---- Names and usage ----------------------------------------------------------

struct NameCase {
  const char* label;
  const char* line_file;
  const char* train_file;
  std::vector<std::string> options;
  int status;
  const char* name;  // expected identity when the status is 0
  const char* number;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class CliNames : public Cli, public ::testing::WithParamInterface<NameCase> {};

TEST_P(CliNames, NamesAreDerivedOrGivenAndChecked) {
  const NameCase& c = GetParam();
  put(std::string("in/") + c.line_file, test::kPlainLine);
  put(std::string("in/") + c.train_file, test::kPlainTrain);
  // Two snapshots: the whole workspace, and the inputs alone.
  const auto before = listing();
  const auto inputs = listing("in");

  std::vector<std::string> args = {"compile", std::string("in/") + c.line_file, std::string("in/") + c.train_file,
                                   "--out", "out"};
  // Options follow the positional arguments and --out.
  args.insert(args.end(), c.options.begin(), c.options.end());
  const Outcome o = run(args);
  EXPECT_EQ(o.status, c.status) << o.err;
  if (c.status == 0) {
    EXPECT_EQ(files_in("out"), sorted(binaries(c.name, c.number)));
    // The inputs are untouched and nothing is new outside out.
    EXPECT_EQ(listing("in"), inputs);
    auto after = listing();
    std::erase_if(after, [](const auto& e) { return e.first.starts_with("out"); });
    EXPECT_EQ(after, before);
  } else {
    // A usage error writes nothing at all, not even the out folder.
    EXPECT_EQ(o.out, "");
    // A usage error gives its reason on standard error and leaves the workspace as it was.
    EXPECT_NE(o.err, "");
    EXPECT_EQ(listing(), before);
  }
}

// 64 characters are accepted for both name and number and 65 refused, so the limit is exactly 64.
const std::string k64(64, 'n');
const std::string k65(65, 'n');

// Refused: no name or number to derive, an empty derived number, a blank, '/' or "..", a leading
// dot, 65 characters. Accepted: dots, hyphens, underscores, and a number that is not all digits.
INSTANTIATE_TEST_SUITE_P(
    Cli, CliNames,
    ::testing::Values(
        NameCase{"Derived", "Prova_linea.txt", "Prova_42-.txt", {}, 0, "Prova", "42"},
        NameCase{"NumberAfterLastUnderscore", "Prova_linea.txt", "Altra_Linea_7-.txt", {}, 0, "Prova", "7"},
        NameCase{"GivenOverridesDerived",
                 "Prova_linea.txt",
                 "Prova_42-.txt",
                 {"--line-name", "Altro", "--train-number", "9"},
                 0,
                 "Altro",
                 "9"},
        NameCase{"GivenForPlainFileNames",
                 "linea.txt",
                 "treno.txt",
                 {"--line-name", "A.b-c_1", "--train-number", "0x"},
                 0,
                 "A.b-c_1",
                 "0x"},
        NameCase{"SixtyFourCharacters",
                 "linea.txt",
                 "treno.txt",
                 {"--line-name", k64, "--train-number", k64},
                 0,
                 k64.c_str(),
                 k64.c_str()},
        NameCase{"LineNameMissing", "linea.txt", "Prova_42-.txt", {}, 2, nullptr, nullptr},
        NameCase{"TrainNumberMissing", "Prova_linea.txt", "treno.txt", {}, 2, nullptr, nullptr},
        NameCase{"EmptyDerivedNumber", "Prova_linea.txt", "Prova_-.txt", {}, 2, nullptr, nullptr},
        NameCase{"DerivedNameWithABlank", "Pro va_linea.txt", "Prova_42-.txt", {}, 2, nullptr, nullptr},
        NameCase{"ParentFolder", "Prova_linea.txt", "Prova_42-.txt", {"--line-name", "../x"}, 2, nullptr, nullptr},
        NameCase{"Blank", "Prova_linea.txt", "Prova_42-.txt", {"--line-name", "a b"}, 2, nullptr, nullptr},
        NameCase{"OnlyABlank", "Prova_linea.txt", "Prova_42-.txt", {"--line-name", " "}, 2, nullptr, nullptr},
        NameCase{"Hidden", "Prova_linea.txt", "Prova_42-.txt", {"--line-name", ".hidden"}, 2, nullptr, nullptr},
        NameCase{"SixtyFiveCharacters", "Prova_linea.txt", "Prova_42-.txt", {"--line-name", k65}, 2, nullptr, nullptr},
        NameCase{"NumberWithSlash", "Prova_linea.txt", "Prova_42-.txt", {"--train-number", "1/2"}, 2, nullptr, nullptr},
        NameCase{
            "NumberParentFolder", "Prova_linea.txt", "Prova_42-.txt", {"--train-number", "../x"}, 2, nullptr, nullptr},
        NameCase{"LongNumber", "Prova_linea.txt", "Prova_42-.txt", {"--train-number", k65}, 2, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

// An explicit empty --line-name is refused, not taken as "not given".
TEST_F(Cli, ExplicitEmptyNameIsAUsageError) {
  put("in/Prova_linea.txt", test::kPlainLine);
  put("in/Prova_42-.txt", test::kPlainTrain);
  // An empty value is refused even though one could be derived from the file names, and neither
  // run makes the out folder.
  EXPECT_EQ(run({"compile", "in/Prova_linea.txt", "in/Prova_42-.txt", "--out", "out", "--line-name", ""}).status, 2);
  EXPECT_EQ(run({"compile", "in/Prova_linea.txt", "in/Prova_42-.txt", "--out", "out", "--train-number", ""}).status, 2);
  EXPECT_FALSE(fs::exists(ws() / "out"));
}

TEST_F(Cli, CleanCompilePrintsOneSummaryLine) {
  put("Prova_linea.txt", test::kPlainLine);
  put("Prova_42-.txt", test::kPlainTrain);
  const Outcome o = run({"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(line_count(o.out), 1u) << o.out;
  // The summary line holds more than its line feed.
  EXPECT_GT(o.out.size(), 1u);
}

TEST_F(Cli, MissingInputFileIsFatalAndNamed) {
  put("in/Prova_linea.txt", test::kPlainLine);
  put("in/Prova_42-.txt", test::kPlainTrain);
  // First the line file missing, then the train file; each error names the missing path.
  for (const auto& [line, train, missing] :
       {std::tuple{"in/Nessuna_linea.txt", "in/Prova_42-.txt", "in/Nessuna_linea.txt"},
        std::tuple{"in/Prova_linea.txt", "in/Nessuna_1-.txt", "in/Nessuna_1-.txt"}}) {
    SCOPED_TRACE(missing);
    const auto before = listing();
    const Outcome o = run({"compile", line, train, "--out", "out"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(line_count(o.err), 1u) << o.err;
    EXPECT_NE(o.err.find(missing), std::string::npos) << o.err;
    EXPECT_TRUE(files_in("out").empty());

    // With --json the output stays valid JSON, with no outputs and a null fatal: a missing input
    // is not a build's fatal error.
    const Outcome j = run({"compile", line, train, "--out", "out", "--json"});
    EXPECT_EQ(j.status, 1);
    ASSERT_TRUE(json::accept(j.out)) << j.out;
    EXPECT_EQ(json::parse(j.out)["outputs"], json::array());
    EXPECT_TRUE(json::parse(j.out)["fatal"].is_null());
    EXPECT_TRUE(files_in("out").empty());
    auto after = listing();
    // out may have been made; with it erased, the rest must equal the listing from before.
    after.erase("out");
    EXPECT_EQ(after, before);
  }
}

TEST_F(Cli, UnwritableOutFolderIsFatal) {
  put("Prova_linea.txt", test::kPlainLine);
  put("Prova_42-.txt", test::kPlainTrain);
  // A plain file where the out folder should be: compile and sources both end with status 1, the
  // error names it, and its bytes stay unchanged.
  put("occupied", "a file where the folder should be");
  const Outcome o = run({"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "occupied"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(line_count(o.err), 1u) << o.err;
  EXPECT_NE(o.err.find("occupied"), std::string::npos) << o.err;
  EXPECT_EQ(get("occupied"), "a file where the folder should be");
  EXPECT_EQ(run({"sources", "--out", "occupied"}).status, 1);
}

TEST_F(Cli, OutputsListOnlyTheFilesWrittenBeforeAFailure) {
  put("Prova_linea.txt", test::kPlainLine);
  put("Prova_42-.txt", test::kPlainTrain);
  // A folder with content in the profile's place.
  fs::create_directories(ws() / "out" / "Prova_42.sim" / "keep");  // the profile file cannot be written
  const Outcome o = run({"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out", "--json"});
  EXPECT_EQ(o.status, 1);
  ASSERT_TRUE(json::accept(o.out)) << o.out;
  const json j = json::parse(o.out);
  // The three files are one set: the profile in the way stops it before any is written.
  EXPECT_EQ(j["outputs"], json::array());
  EXPECT_TRUE(j["fatal"].is_null());
  // The blocking folder stays the only entry, content included.
  EXPECT_EQ(files_in("out"), sorted({"Prova_42.sim"}));
  EXPECT_TRUE(fs::is_directory(ws() / "out" / "Prova_42.sim" / "keep"));
}

// ---- Help, version, unknown commands -----------------------------------------

struct UsageCase {
  std::vector<std::string> args;
  int status;
  std::vector<std::string> mentions;  // texts that must appear in the output
};

TEST_F(Cli, HelpVersionAndUnknownCommands) {
  // Help for every verb and the version end 0; unknown verbs or options, a missing train file and
  // an extra argument end 2.
  const std::vector<UsageCase> cases = {
      {{"--help"}, 0, {"compile", "sources"}},
      {{"compile", "--help"}, 0, {"--line-name", "--train-number", "--out", "--json"}},
      {{"sources", "--help"}, 0, {"--out"}},
      {{"inspect", "--help"}, 0, {}},
      {{"plot", "--help"}, 0, {}},
      {{"--version"}, 0, {test::program_version()}},
      {{"frobnicate"}, 2, {"frobnicate"}},
      {{"--frobnicate"}, 2, {}},
      {{"compile", "--bogus", "a_linea.txt", "a_1-.txt"}, 2, {}},
      {{"compile", "a_linea.txt"}, 2, {}},
      {{"sources", "extra"}, 2, {}},
  };
  for (const UsageCase& c : cases) {
    // The trace names the first one or two arguments.
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    const std::string said = o.out + o.err;
    // Every case, help or refusal, prints something.
    EXPECT_FALSE(said.empty());
    for (const std::string& text : c.mentions) EXPECT_NE(said.find(text), std::string::npos) << text;
    // The workspace was created empty, so any entry at all means the run wrote something.
    EXPECT_TRUE(listing().empty()) << "nothing may be written";
  }
}

// ---- Runs into one folder, interrupted runs ------------------------------------

std::vector<std::string> compile_plain() { return {"compile", kLinePath, kTrainPath, "--out", "out"}; }

/// Names in a workspace folder that look like temporaries (start with a dot).
std::vector<std::string> hidden_in(const fs::path& dir) {
  std::vector<std::string> names;
  // With the error_code, a missing folder gives no entries rather than an exception.
  std::error_code missing;
  for (const auto& e : fs::directory_iterator(dir, missing)) {
    // A name that starts with '.' counts as a temporary.
    if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
  }
  return names;
}

TEST_F(Cli, ABuildWaitsWhileAnotherRunHoldsItsOutputFolder) {
  put(kLinePath, test::kPlainLine);
  put(kTrainPath, test::kPlainTrain);
  fs::create_directories(ws() / "out");
  // The test takes the folder's lock itself, so the build's first line must say it is waiting.
  auto held = std::make_unique<FolderLock>(ws() / "out");
  test::BackgroundProgram build(ws(), compile_plain());
  EXPECT_EQ(build.read_line(), "waiting for another run writing into 'out'");
  EXPECT_TRUE(files_in("out").empty()) << "nothing is written while the other run holds the folder";
  // Releasing the lock lets the waiting build finish with status 0 and all three files.
  held.reset();
  EXPECT_EQ(build.wait(), 0);
  EXPECT_EQ(files_in("out"), sorted(binaries("Prova", "42")));
}

TEST_F(Cli, AnInterruptedRunEndsByItsSignalAndLeavesNoTemporary) {
  put(kLinePath, test::kPlainLine);
  put(kTrainPath, test::kPlainTrain);
  fs::create_directories(ws() / "out");
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    // The lock is held for one iteration, so the build is surely still waiting when the signal
    // comes; it is released before the next signal.
    const FolderLock held(ws() / "out");
    test::BackgroundProgram build(ws(), compile_plain());
    ASSERT_EQ(build.read_line(), "waiting for another run writing into 'out'");
    build.signal(signal_number);
    // The status is 128 plus the signal number, as a shell reports a process ended by a signal.
    EXPECT_EQ(build.wait(), 128 + signal_number);  // 130, 143, 129
    EXPECT_TRUE(files_in("out").empty());
  }
}

TEST_F(Cli, ALaterRunRemovesStaleTemporariesOfItsOwnPatternOnly) {
  put(kLinePath, test::kPlainLine);
  put(kTrainPath, test::kPlainTrain);
  // What a killed run leaves: the hidden temporaries of the three files.
  const std::vector<std::string> stale = {".Prova_linea.dat.scenario_builder-aB3dE9",
                                          ".Prova_42.sim.scenario_builder-000000",
                                          ".other.dat.scenario_builder-ZZZZZZ"};
  // A stale temporary is a dot, a file name, ".scenario_builder-" and six characters, whichever
  // build it was for; each foreign name misses one part: another suffix, five characters, no
  // leading dot.
  const std::vector<std::string> foreign = {".Prova_42.dat.swp", ".Prova_42.dat.scenario_builder-aB3dE", "notes.txt",
                                            "x.scenario_builder-aB3dE9"};
  // Stale files hold 20000 bytes and foreign ones a short text, so whatever survives shows by its
  // content.
  for (const auto& name : stale) put("out/" + name, std::string(20000, 'h'));
  for (const auto& name : foreign) put("out/" + name, "the author's");
  ASSERT_EQ(run(compile_plain()).status, 0);
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(ws() / "out" / name)) << name;
  for (const auto& name : foreign) EXPECT_EQ(get("out/" + name), "the author's") << name;
}

/// The three files in `out` come from one build: its line length, as the
/// profile holds it, gives the sizes of the line image and the track.
std::string build_of(const std::string& image, const std::string& profile, const std::string& track) {
  // Entries 0 to 83 are 34 bytes each with no text, so entry 84 starts at 84 * 34; the line length
  // is read 5 bytes into it.
  const std::int32_t line_length = le(profile, 84 * 34 + 5, 4);  // entries 0 to 83 hold no text here
  // The route is the line plus 7000 m, with one cell per 50 m and one more; e.g. 10000 m gives
  // 17000, 341 cells, a 5115-byte track and a 339964-byte line image.
  const std::int64_t route = line_length + 7000;
  const std::int64_t cells = route / 50 + 1;
  // Both sizes must fit this one length, so files from builds of different lengths give "a mixed
  // set".
  const bool whole = static_cast<std::int64_t>(image.size()) == 20 * route - 36 &&
                     static_cast<std::int64_t>(track.size()) == 15 * cells;
  return whole ? "line of " + std::to_string(line_length) + " m" : "a mixed set";
}

TEST_F(Cli, ConcurrentBuildsIntoOneFolderLeaveOneWholeSet) {
  // The same line with its first "10000" made "90000", so the two builds differ in size.
  const std::string longer =
      std::string(test::kPlainLine).replace(std::string(test::kPlainLine).find("10000"), 5, "90000");
  put("a/Prova_linea.txt", test::kPlainLine);
  put("b/Prova_linea.txt", longer);
  put("a/Prova_42-.txt", test::kPlainTrain);
  put("b/Prova_42-.txt", test::kPlainTrain);
  std::vector<std::unique_ptr<test::BackgroundProgram>> runs;
  // Six runs at once, alternating the two inputs, all into out.
  for (int i = 0; i < 6; ++i) {
    const std::string from = i % 2 == 0 ? "a/" : "b/";
    runs.push_back(std::make_unique<test::BackgroundProgram>(
        ws(), std::vector<std::string>{"compile", from + "Prova_linea.txt", from + "Prova_42-.txt", "--out", "out"}));
  }
  for (auto& r : runs) {
    // Drains each run's lines until read_line returns an empty string, then waits for its status.
    while (!r->read_line().empty()) {
    }
    EXPECT_EQ(r->wait(), 0);
  }
  const std::string set = build_of(get("out/Prova_linea.dat"), get("out/Prova_42.sim"), get("out/Prova_42.dat"));
  // Whichever run wrote last, the set must be whole and come from one of the two lengths.
  EXPECT_TRUE(set == "line of 10000 m" || set == "line of 90000 m") << set;
  // No temporary is left behind in out.
  EXPECT_TRUE(hidden_in(ws() / "out").empty());
}

// ---- Standard output -------------------------------------------------------------

TEST_F(Cli, AReportThatCannotBeWrittenIsAFailure) {
  put(kLinePath, test::kPlainLine);
  put(kTrainPath, test::kPlainTrain);
  // A first build makes the files the inspect and plot commands read.
  ASSERT_EQ(run(compile_plain()).status, 0);
  // Every command that reports on standard output, plot to a file included.
  const std::vector<std::vector<std::string>> commands = {
      {"inspect", "--json", "out/Prova_42.sim"},
      {"inspect", "out/Prova_42.dat", "out/Prova_linea.dat"},
      {"compile", kLinePath, kTrainPath, "--out", "out", "--json"},
      {"compile", kLinePath, kTrainPath, "--out", "out"},
      {"sources", "--out", "fresh", "--force"},
      {"plot", "Prova", "42", "--dir", "out", "-o", "-"},
      {"plot", "Prova", "42", "--dir", "out", "-o", "picture.svg"},
  };
  struct Destination {
    const char* redirection;
    const char* reason;
  };
  // /dev/full fails each write for lack of space and ">&-" closes the descriptor; each command
  // must end 1 with the system's reason on standard error.
  for (const Destination d :
       {Destination{">/dev/full", "No space left on device"}, Destination{">&-", "Bad file descriptor"}}) {
    for (const auto& args : commands) {
      SCOPED_TRACE(std::string(d.redirection) + " " + args[0] + " " + args[1]);
      const Outcome o = run_with_output(args, d.redirection);
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, std::string("scenario_builder: cannot write to standard output: ") + d.reason + "\n");
    }
  }
}

TEST_F(Cli, AClosedStandardOutputThatIsNotWrittenToIsNoFailure) {
  put(kLinePath, test::kPlainLine);
  // Two signals at the same 1050 m, inserted before [fine], give error 16.
  put(kTrainPath, std::string(test::kPlainTrain)
                      .insert(std::string(test::kPlainTrain).find("[fine]"),
                              "segnale, 1050, 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"
                              "segnale, 1050, 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"));
  // A recorded fault speaks on standard error only.
  const Outcome o = run_with_output(compile_plain(), ">&-");
  // Status 3, not 1: nothing was written to the closed output, so no write failed.
  EXPECT_EQ(o.status, 3) << o.err;
  EXPECT_NE(o.err.find("error 16"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("nothing written"), std::string::npos) << o.err;
  EXPECT_TRUE(files_in("out").empty());
}

// ---- Inputs and outputs ------------------------------------------------------------

TEST_F(Cli, AnOutputThatIsAnInputIsAUsageErrorAndNothingIsWritten) {
  put("in/L.txt", test::kPlainLine);
  put("in/T.txt", test::kPlainTrain);
  put("a/T_1.dat", test::kPlainTrain);  // the train saved where the track file goes
  fs::create_directories(ws() / "b");
  fs::create_hard_link(ws() / "in/L.txt", ws() / "b/T_1.sim");  // the line under the profile's name
  fs::create_directories(ws() / "c");
  fs::create_symlink("../in/L.txt", ws() / "c/T_linea.dat");  // a link where the line image goes
  struct Case {
    std::vector<std::string> args;
    std::string input;
  };
  // With identity T and 1 the outputs are T_linea.dat, T_1.sim and T_1.dat, and each prepared
  // folder holds one of them as an input.
  const std::vector<std::string> identity = {"--line-name", "T", "--train-number", "1"};
  auto compile = [&](const std::string& line, const std::string& train, const std::string& out, bool json) {
    std::vector<std::string> args = {"compile", line, train, "--out", out};
    args.insert(args.end(), identity.begin(), identity.end());
    if (json) args.push_back("--json");
    return args;
  };
  // Folder a twice, once spelled "./a/", which must still be recognised; b by a hard link and c by
  // a symbolic link, where only the file itself, not its name, matches the input.
  const Case cases[] = {
      {compile("in/L.txt", "a/T_1.dat", "a", false), "a/T_1.dat"},
      {compile("in/L.txt", "a/T_1.dat", "./a/", true), "a/T_1.dat"},
      {compile("in/L.txt", "in/T.txt", "b", false), "in/L.txt"},
      {compile("in/L.txt", "in/T.txt", "c", false), "in/L.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[4]);
    const auto before = listing();
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << o.err;
    if (c.args.back() == "--json") {
      // The tool that asked for JSON gets the refusal as JSON too.
      EXPECT_NE(json::parse(o.out).at("error").get<std::string>().find("would replace the input"), std::string::npos)
          << o.out;
    } else {
      EXPECT_EQ(o.out, "");
    }
    // One line on standard error names the input, and the workspace is unchanged.
    EXPECT_EQ(line_count(o.err), 1u) << o.err;
    EXPECT_NE(o.err.find("would replace the input '" + c.input + "'"), std::string::npos) << o.err;
    EXPECT_EQ(listing(), before);
  }
}

TEST_F(Cli, AnInputThatIsNotARegularFileIsNamedForWhatItIs) {
  put(kTrainPath, test::kPlainTrain);
  fs::create_directories(ws() / "in/folder_linea.txt");
  ASSERT_EQ(::mkfifo((ws() / "in/fifo_linea.txt").c_str(), 0644), 0);  // no writer: must not wait
  struct Case {
    std::string line;
    std::string says;
  };
  // The kind is named: a directory, a FIFO, a character device; each ends with status 1 and
  // nothing in out.
  for (const Case& c :
       {Case{"in/folder_linea.txt", "is a directory"}, Case{"in/fifo_linea.txt", "is not a regular file (a FIFO)"},
        Case{"/dev/null", "is not a regular file (a character device)"}}) {
    const Outcome o = run({"compile", c.line, kTrainPath, "--line-name", "Prova", "--out", "out"});
    EXPECT_EQ(o.status, 1);
    // The whole standard error is this one line, with the path as given.
    EXPECT_EQ(o.err, "cannot read '" + c.line + "': " + c.says + "\n");
    EXPECT_TRUE(files_in("out").empty());
  }
}

TEST_F(Cli, SourcesKeepsEditedDescriptionsUnlessForced) {
  ASSERT_EQ(run({"sources", "--out", "work"}).status, 0);
  const std::string embedded = get("work/Firenze_Bologna_1536-.txt");
  put("work/Firenze_Bologna_1536-.txt", "my edits");
  // Both files exist, and the refusal names the line file, not the edited train file: any existing
  // file is refused, edited or not.
  const Outcome again = run({"sources", "--out", "work"});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err,
            "scenario_builder sources: 'work/Firenze_Bologna_linea.txt' already exists; use --force to replace it\n");
  EXPECT_EQ(get("work/Firenze_Bologna_1536-.txt"), "my edits");

  fs::remove(ws() / "work/Firenze_Bologna_linea.txt");  // one left is enough to refuse, and nothing is written
  const Outcome one_left = run({"sources", "--out", "work"});
  EXPECT_EQ(one_left.status, 1);
  EXPECT_NE(one_left.err.find("'work/Firenze_Bologna_1536-.txt' already exists"), std::string::npos) << one_left.err;
  // The removed line file is not written back.
  EXPECT_FALSE(fs::exists(ws() / "work/Firenze_Bologna_linea.txt"));

  // --force replaces the edited file with the embedded text.
  EXPECT_EQ(run({"sources", "--out", "work", "--force"}).status, 0);
  EXPECT_EQ(get("work/Firenze_Bologna_1536-.txt"), embedded);
}

// ---- Texts too long for their record -----------------------------------------------

std::string line_with_board(std::size_t text_length) {
  // A line with one board at 2000 m whose text is `text_length` letters T.
  return "[generale]\r\nlunghezza percorso,    10000\r\n[cartelli]\r\ncartello_indicatore,  2000,  " +
         std::string(text_length, 'T') + "\r\n[fine]\r\n";
}

TEST_F(Cli, ABoardTextTooLongForItsRecordIsAFaultAndTheProfileStaysReadable) {
  put(kTrainPath, test::kPlainTrain);
  for (const std::size_t length : {std::size_t{32768}, std::size_t{65536}, std::size_t{70000}}) {
    SCOPED_TRACE(length);
    put(kLinePath, line_with_board(length));
    // --write-faulty still writes the profile, which inspect must read, with no board in it.
    const Outcome o = run({"compile", kLinePath, kTrainPath, "--out", "out", "--json", "--write-faulty"});
    EXPECT_EQ(o.status, 3) << o.err;
    const json j = json::parse(o.out);
    EXPECT_EQ(j["error_code"], 25);
    EXPECT_EQ(j["source"]["line"], 4);
    const Outcome inspected = run({"inspect", "--json", "out/Prova_42.sim"});
    ASSERT_EQ(inspected.status, 0) << inspected.err;
    EXPECT_EQ(json::parse(inspected.out)["files"][0]["indication_boards"], json::array());
  }
  put(kLinePath, line_with_board(32767));
  ASSERT_EQ(run({"compile", kLinePath, kTrainPath, "--out", "out"}).status, 0);
  const Outcome inspected = run({"inspect", "--json", "out/Prova_42.sim"});
  ASSERT_EQ(inspected.status, 0) << inspected.err;
  const json boards = json::parse(inspected.out)["files"][0]["indication_boards"];
  ASSERT_EQ(boards.size(), 1u);
  EXPECT_EQ(boards[0]["text"], std::string(32767, 'T'));
}

// ---- Control characters ------------------------------------------------------------

TEST_F(Cli, ADiagnosticShowsControlBytesOfTheDescriptionEscaped) {
  // The length field holds escape sequences, a BEL and byte 0x9D after "10", which makes it
  // malformed.
  put(kLinePath, "[generale]\r\nlunghezza percorso,    10\x1b[2J\x1b]0;pwned\x07\x9d\r\n[fine]\r\n");
  put(kTrainPath, test::kPlainTrain);
  const Outcome o = run({"compile", kLinePath, kTrainPath, "--out", "out"});
  EXPECT_EQ(o.status, 3) << o.err;
  // Each control byte is quoted as a four-character \xNN escape.
  EXPECT_NE(o.err.find("10\\x1b[2J\\x1b]0;pwned\\x07\\x9d"), std::string::npos) << o.err;
  // The headline, the quoted line with its caret, the help: no control
  // character of any kind but the line feeds between them.
  EXPECT_EQ(std::count_if(o.err.begin(), o.err.end(),
                          [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }),
            0)
      << o.err;
  // DEL must not appear either.
  EXPECT_EQ(o.err.find('\x7f'), std::string::npos) << o.err;
  // C2 followed by 80 to 9F is UTF-8 for the codes 0x80 to 0x9F; none may appear, so 0x9D is
  // escaped rather than converted.
  for (char c1 = '\x80'; c1 != '\xa0'; ++c1)
    EXPECT_EQ(o.err.find(std::string("\xc2") + c1), std::string::npos) << o.err;
}

}  // namespace
}  // namespace sb
