// `check`, `explain` and the folder modes of `check` and `compile`, run as a
// person runs them: statuses, what goes to which stream, JSON keys, the table
// of a folder, and that a check writes nothing.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/folder_lock.h"
#include "tests/background_program.h"
#include "tests/cli_fixture.h"
#include "tests/doc_blocks.h"
#include "tests/sha256.h"
#include "tests/test_support.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::Outcome;

using test::kTinyLine;
using test::kTinyTrain;
using test::kWarnedTrain;
/// Two faults: a signal on a signal's cell, and a malformed speed after it.
const std::string kTrainWithTwoFaults =
    "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    100\r\n"
    "segnale,  1050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\nsegnale,  1060,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"
    "velocita,  900,  1a0\r\n[fine]\r\n";

// Every test runs the program in a folder of its own. `listing()` taken before and after shows
// whether a command wrote anything.
class CheckCli : public test::ProgramFolder {};

// A clean check prints only the summary on standard output and nothing on standard error.
TEST_F(CheckCli, ACleanScenarioSaysSoAndEndsWithZero) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kTinyTrain);
  const auto before = listing();
  const Outcome o = run({"check", "Prova_linea.txt", "Prova_42-.txt"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "0 errors, 0 warnings\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(listing(), before);  // a check writes nothing
}

// The descriptions sit under "in/", and the place keeps the path as given. "segnale,  1060" puts
// 1060 at column 11, and "velocita,  900,  1a0" puts 1a0 at column 18. Faults go to standard
// output, and standard error stays empty.
TEST_F(CheckCli, FaultsGoToStandardOutputAndEndWithThree) {
  put("in/Prova_linea.txt", kTinyLine);
  put("in/Prova_42-.txt", kTrainWithTwoFaults);
  const auto before = listing();
  const Outcome o = run({"check", "in/Prova_linea.txt", "in/Prova_42-.txt"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.err, "");
  const std::vector<std::string> lines = test::split_lines(o.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("in/Prova_42-.txt:5:11: error 16: ", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("\nin/Prova_42-.txt:6:18: error 25: "), std::string::npos) << o.out;
  EXPECT_EQ(lines.back(), "2 errors, 0 warnings");
  EXPECT_EQ(listing(), before);
}

// The whole report must be a single line of JSON. `position_m` is 1060 for the signal and null for
// the speed value, which carries no track position. `end_column` 15 is one past "1060".
TEST_F(CheckCli, JsonHasTheDocumentedKeysAndTheSameFaults) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kTrainWithTwoFaults);
  const Outcome o = run({"check", "Prova_linea.txt", "Prova_42-.txt", "--json"});
  EXPECT_EQ(o.status, 3);
  ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
  const ordered_json j = ordered_json::parse(o.out);
  EXPECT_EQ(j["errors"], 2);
  EXPECT_EQ(j["warnings"], 0);
  ASSERT_EQ(j["diagnostics"].size(), 2u);
  EXPECT_EQ(j["diagnostics"][0]["code"], "16");
  EXPECT_EQ(j["diagnostics"][0]["line"], 5);
  EXPECT_EQ(j["diagnostics"][0]["column"], 11);
  EXPECT_EQ(j["diagnostics"][0]["end_column"], 15);
  EXPECT_EQ(j["diagnostics"][0]["position_m"], 1060);
  EXPECT_EQ(j["diagnostics"][1]["code"], "25");
  EXPECT_TRUE(j["diagnostics"][1]["position_m"].is_null());
}

// One W16 warning: plain exit 0 with a singular "1 warning" in the summary, but 3 under
// `--strict`.
TEST_F(CheckCli, WarningsAloneEndWithZeroUnlessStrict) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kWarnedTrain);
  const Outcome plain = run({"check", "Prova_linea.txt", "Prova_42-.txt"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.out.find("warning W16: "), std::string::npos) << plain.out;
  EXPECT_TRUE(plain.out.ends_with("0 errors, 1 warning\n")) << plain.out;
  EXPECT_EQ(run({"check", "Prova_linea.txt", "Prova_42-.txt", "--strict"}).status, 3);
}

// With `--max 1` the report counts only one error, although the train holds two faults.
TEST_F(CheckCli, MaxLimitsTheErrorsReported) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kTrainWithTwoFaults);
  const ordered_json j = ordered_json::parse(run({"check", "Prova_linea.txt", "Prova_42-.txt", "--json", "--max", "1"}).out);
  EXPECT_EQ(j["errors"], 1);
}

// Each list must end with 2 and explain itself on standard error. The lists cover: too few
// operands, a `--max` of 0, a negative `--jobs`, a train file named "other.txt", a line name with
// "../", `--line-name` in folder mode, `explain` with two codes, and an unknown code.
TEST_F(CheckCli, WrongCommandLinesAreUsageErrors) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kTinyTrain);
  put("other.txt", kTinyTrain);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"check"},
           {"check", "Prova_linea.txt"},
           {"check", "Prova_linea.txt", "Prova_42-.txt", "--max", "0"},
           {"check", "Prova_linea.txt", "Prova_42-.txt", "--jobs", "-1"},
           {"check", "Prova_linea.txt", "other.txt"},
           {"check", "Prova_linea.txt", "Prova_42-.txt", "--line-name", "../x"},
           {"check", ".", "--line-name", "Prova"},
           {"explain", "16", "17"},
           {"explain", "99"},
       }) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 2) << ::testing::PrintToString(args) << o.err;
    EXPECT_NE(o.err, "") << ::testing::PrintToString(args);
  }
}

// A missing train file ends with 1. Nothing goes to standard output, and one line goes to standard
// error, holding the system's message.
TEST_F(CheckCli, AFileThatCannotBeReadIsOneLineAndStatusOne) {
  put("Prova_linea.txt", kTinyLine);
  const Outcome o = run({"check", "Prova_linea.txt", "Prova_42-.txt"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "cannot read 'Prova_42-.txt': No such file or directory\n");
}

// `compile` prints its summary on standard output and its warnings on standard error, and ends
// with 0. With `--json`, the JSON on standard output reports an `error_code` of 0, while the
// warning still goes to standard error.
TEST_F(CheckCli, CompileWarnsOnStandardErrorAndKeepsItsResult) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kWarnedTrain);
  const Outcome o = run({"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.rfind("compiled 3 files into out: ", 0), 0u) << o.out;
  EXPECT_EQ(o.err.rfind("Prova_42-.txt:4:18: warning W16: ", 0), 0u) << o.err;
  const Outcome j = run({"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out", "--json"});
  EXPECT_EQ(j.status, 0);
  EXPECT_EQ(ordered_json::parse(j.out)["error_code"], 0);
  EXPECT_NE(j.err.find("warning W16"), std::string::npos);
}

// ---- A folder ------------------------------------------------------------------------

/// Line A with a clean and a faulty train, line B with a warned train, and
/// one description of each kind without its partner.
class FolderCli : public CheckCli {
 protected:
  // "notes.txt" fits neither description name, and no note about it is expected. C has only a
  // train and D only a line.
  void SetUp() override {
    put("set/A_linea.txt", kTinyLine);
    put("set/A_1-.txt", kTinyTrain);
    put("set/A_2-.txt", kTrainWithTwoFaults);
    put("set/B_linea.txt", kTinyLine);
    put("set/B_5-.txt", kWarnedTrain);
    put("set/C_3-.txt", kTinyTrain);
    put("set/D_linea.txt", kTinyLine);
    put("set/notes.txt", "not a description");
  }
};

// Two things are checked: what goes to each stream, and the order. Standard error holds one note
// per partnerless description, C before D. Standard output starts with the diagnostics and ends
// with a table: a header, rows A 1, A 2, B 5, then the total. The status is 3, the worst of the
// three.
TEST_F(FolderCli, CheckListsEveryScenarioAndEndsWithTheWorstStatus) {
  const auto before = listing();
  const Outcome o = run({"check", "set"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(o.err,
            "note: set/C_3-.txt has no partner description beside it\n"
            "note: set/D_linea.txt has no partner description beside it\n");
  const std::vector<std::string> lines = test::split_lines(o.out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[lines.size() - 5], "scenario  errors  warnings      time");
  EXPECT_EQ(lines[lines.size() - 4].rfind("A 1            0         0  ", 0), 0u) << o.out;
  EXPECT_EQ(lines[lines.size() - 3].rfind("A 2            2         0  ", 0), 0u) << o.out;
  EXPECT_EQ(lines[lines.size() - 2].rfind("B 5            0         1  ", 0), 0u) << o.out;
  EXPECT_EQ(lines.back(), "3 scenarios: 2 errors, 1 warning");
  EXPECT_EQ(lines[0].rfind("set/A_2-.txt:5:11: error 16: ", 0), 0u) << o.out;
  EXPECT_EQ(listing(), before);
  EXPECT_EQ(run({"check", "set", "--strict"}).status, 3);
}

// Each folder holds one scenario. `--strict` changes the status of a warnings-only folder from 0
// to 3 but leaves the summary line the same. A clean folder stays at 0.
TEST_F(FolderCli, StrictMakesAFolderWithOnlyWarningsFail) {
  put("warned/B_linea.txt", kTinyLine);
  put("warned/B_5-.txt", kWarnedTrain);
  put("clean/A_linea.txt", kTinyLine);
  put("clean/A_1-.txt", kTinyTrain);
  const struct {
    std::vector<std::string> args;
    int status;
    const char* total;
  } cases[] = {
      {{"check", "warned"}, 0, "1 scenario: 0 errors, 1 warning\n"},
      {{"check", "warned", "--strict"}, 3, "1 scenario: 0 errors, 1 warning\n"},
      {{"check", "clean", "--strict"}, 0, "1 scenario: 0 errors, 0 warnings\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, c.status) << ::testing::PrintToString(c.args) << o.err;
    EXPECT_TRUE(o.out.ends_with(c.total)) << o.out;
  }
}

// The output must be byte for byte the same with one thread and with two. Scenarios keep the
// table's order, so index 1 is A 2.
TEST_F(FolderCli, JsonIsTheSameOnOneThreadAndOnTwo) {
  const Outcome one = run({"check", "set", "--json", "--jobs", "1"});
  const Outcome two = run({"check", "set", "--json", "--jobs", "2"});
  EXPECT_EQ(one.status, 3);
  EXPECT_EQ(one.out, two.out);
  const ordered_json j = ordered_json::parse(one.out);
  EXPECT_EQ(j["errors"], 2);
  EXPECT_EQ(j["warnings"], 1);
  ASSERT_EQ(j["scenarios"].size(), 3u);
  const ordered_json& a2 = j["scenarios"][1];
  EXPECT_EQ(a2["line_file"], "set/A_linea.txt");
  EXPECT_EQ(a2["train_file"], "set/A_2-.txt");
  EXPECT_EQ(a2["line_name"], "A");
  EXPECT_EQ(a2["train_number"], "2");
  EXPECT_EQ(a2["errors"], 2);
  EXPECT_EQ(a2["diagnostics"].size(), 2u);
}

// With `--write-faulty` even A 2 is written. Each scenario's three files must match, byte for
// byte, those of a compile of that pair alone into "single". A single compile may end with 3 but
// not with 1.
TEST_F(FolderCli, CompileWritesEveryScenarioAsASingleCompileWould) {
  // The faulty scenario too, asked for: the same bytes as its single compile.
  const Outcome o = run({"compile", "set", "--out", "out", "--write-faulty"});
  EXPECT_EQ(o.status, 3);
  EXPECT_TRUE(o.out.ends_with("3 scenarios: 1 error, 1 warning\n")) << o.out;
  for (const auto& [line, train] :
       std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"A", "2"}, {"B", "5"}}) {
    const Outcome single =
        run({"compile", "set/" + line + "_linea.txt", "set/" + line + "_" + train + "-.txt", "--out", "single",
             "--write-faulty"});
    EXPECT_NE(single.status, 1) << single.err;
    for (const std::string& name : {line + "_linea.dat", line + "_" + train + ".sim", line + "_" + train + ".dat"}) {
      EXPECT_EQ(test::slurp(dir() / "out" / name), test::slurp(dir() / "single" / name)) << name;
      EXPECT_FALSE(test::slurp(dir() / "out" / name).empty()) << name;
    }
  }
  // Without `--write-faulty`, the JSON still lists A 2's signal fault first and counts one error.
  const ordered_json j = ordered_json::parse(run({"compile", "set", "--out", "out", "--json"}).out);
  EXPECT_EQ(j["scenarios"][1]["diagnostics"][0]["code"], "16");
  EXPECT_EQ(j["errors"], 1);
}

// The test holds the lock on "out" while the compile starts. The compile prints the two notes,
// then says it is waiting, and writes nothing. Once the lock is released, it ends with 3. The
// files of A 1 and B 5 must then exist.
TEST_F(FolderCli, CompileWaitsWhileAnotherRunHoldsTheOutputFolderThenWritesEveryScenario) {
  fs::create_directories(dir() / "out");
  auto held = std::make_unique<FolderLock>(dir() / "out");
  test::BackgroundProgram build(dir(), {"compile", "set", "--out", "out", "--jobs", "2"});
  EXPECT_EQ(build.read_line(), "note: set/C_3-.txt has no partner description beside it");
  EXPECT_EQ(build.read_line(), "note: set/D_linea.txt has no partner description beside it");
  EXPECT_EQ(build.read_line(), "waiting for another run writing into 'out'");
  EXPECT_TRUE(fs::is_empty(dir() / "out")) << "nothing is written while the other run holds the folder";
  held.reset();
  // The scenarios share the one lock of the run: none of them waits for another.
  EXPECT_EQ(build.wait(), 3);
  for (const char* name : {"A_linea.dat", "A_1.sim", "A_1.dat", "B_linea.dat", "B_5.sim", "B_5.dat"}) {
    EXPECT_TRUE(fs::exists(dir() / "out" / name)) << name;
  }
}

// A folder with no description in it is a usage error, for `check` and for `compile` alike.
TEST_F(FolderCli, AFolderWithoutScenariosIsAUsageError) {
  put("empty/readme.txt", "nothing here");
  const Outcome o = run({"check", "empty"});
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("no scenario in 'empty'"), std::string::npos) << o.err;
  EXPECT_EQ(run({"compile", "empty", "--out", "out"}).status, 2);
}

// The superuser can read any file, so for the superuser the test cannot make one unreadable. The
// permissions are restored right after the run, before any expectation. The status is 1 even
// though A 2 has errors, and B 5's row reads "failed".
TEST_F(FolderCli, AnUnreadableDescriptionFailsItsScenarioWithStatusOne) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  fs::permissions(dir() / "set/B_5-.txt", fs::perms::none);
  const Outcome o = run({"check", "set"});
  fs::permissions(dir() / "set/B_5-.txt", fs::perms::owner_all);
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.out.find("cannot read 'set/B_5-.txt'"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("B 5       failed"), std::string::npos) << o.out;
}

}  // namespace
}  // namespace sb
