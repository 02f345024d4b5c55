// `check DIR` and `compile DIR` against what a folder may hold: names the
// single mode refuses, and another run compiling into the same output folder.

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/background_program.h"
#include "tests/doc_blocks.h"
#include "tests/cli_fixture.h"
#include "tests/test_support.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

std::string line_of_length(int metres) {
  return "[generale]\r\nlunghezza percorso,    " + std::to_string(metres) +
         "\r\n[pendenze]\r\npendenza,  0,   0\r\n[fine]\r\n";
}
using test::kTinyTrain;

class FolderMode : public test::ProgramFolder {};

/// A description whose name breaks the rule that the single mode keeps.
struct BadEntry {
  const char* label;
  std::string file;
  const char* reason;  ///< the start of the reason given
};

void PrintTo(const BadEntry& c, std::ostream* os) { *os << c.label; }

class FolderNames : public FolderMode, public ::testing::WithParamInterface<BadEntry> {};

TEST_P(FolderNames, AnEntryTheSingleModeRefusesIsSkippedWithItsReasonAndNeverWritten) {
  const BadEntry& c = GetParam();
  put("set/A_linea.txt", line_of_length(10000));
  put("set/A_1-.txt", kTinyTrain);
  put("set/" + c.file, c.file.ends_with("_linea.txt") ? line_of_length(10000) : kTinyTrain);
  // Its partner, so that only the name keeps it out.
  const std::string partner = c.file.ends_with("_linea.txt")
                                  ? c.file.substr(0, c.file.size() - std::string("_linea.txt").size()) + "_1-.txt"
                                  : c.file.substr(0, c.file.rfind('_')) + "_linea.txt";
  put("set/" + partner, partner.ends_with("_linea.txt") ? line_of_length(10000) : kTinyTrain);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "set"}, {"compile", "set", "--out", "out"}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << args[0] << ": " << o.err;
    EXPECT_TRUE(o.out.ends_with("1 scenario: 0 errors, 0 warnings\n")) << o.out;
    EXPECT_NE(o.err.find(" skipped: " + std::string(c.reason)), std::string::npos) << o.err;
    for (const char ch : o.err) EXPECT_FALSE(ch == '\x1b' || ch == '\x07') << o.err;
  }
  EXPECT_EQ(names_in("out"), (std::set<std::string>{"A_linea.dat", "A_1.sim", "A_1.dat"}));
  // The single mode refuses the same name.
  const bool line_first = c.file.ends_with("_linea.txt");
  const Outcome single = run({"compile", "set/" + (line_first ? c.file : partner),
                              "set/" + (line_first ? partner : c.file), "--out", "single"});
  EXPECT_EQ(single.status, 2);
  EXPECT_NE(single.err.find(c.reason), std::string::npos) << single.err;
}

INSTANTIATE_TEST_SUITE_P(
    TheSingleModesRule, FolderNames,
    ::testing::Values(BadEntry{"Blank", "Bad name!_linea.txt", "line name 'Bad name!' must be"},
                      BadEntry{"Long", std::string(70, 'L') + "_linea.txt", "line name 'LLLL"},
                      BadEntry{"Escape", "T\x1b]0;pwned\x07_linea.txt", "line name 'T\\x1b]0;pwned\\x07' must be"},
                      BadEntry{"TrainNumber", "A_9 9-.txt", "train number '9 9' must be"},
                      BadEntry{"TrainLongNumber", "A_" + std::string(65, '7') + "-.txt", "train number '777"},
                      BadEntry{"TrainLine", "B!_1-.txt", "line name 'B!' must be"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(FolderMode, HiddenDescriptionsAreLeftOutWithoutAWord) {
  put("set/A_linea.txt", line_of_length(10000));
  put("set/A_1-.txt", kTinyTrain);
  // An editor's copies beside them: neither built nor reported as skipped.
  put("set/.A_1-.txt", kTinyTrain);
  put("set/.A_linea.txt", line_of_length(12000));
  put("set/.B_2-.txt", kTinyTrain);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "set"}, {"compile", "set", "--out", "out"}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << args[0] << ": " << o.err;
    EXPECT_TRUE(o.out.ends_with("1 scenario: 0 errors, 0 warnings\n")) << o.out;
    EXPECT_EQ(o.err.find(".A_"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find(".B_"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("skipped"), std::string::npos) << o.err;
  }
  EXPECT_EQ(names_in("out"), (std::set<std::string>{"A_linea.dat", "A_1.sim", "A_1.dat"}));
}

TEST_F(FolderMode, EveryFileIsWhatItsScenarioAloneCompilesTo) {
  // The trains of a line draw its route plan once between them (a faulty
  // build leaves none); each file must still be what its own compile writes.
  const std::string faulty = "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    1300\r\n[fine]\r\n";
  put("set/A_linea.txt", line_of_length(10000));
  put("set/A_0-.txt", faulty);
  put("set/A_1-.txt", kTinyTrain);
  put("set/A_2-.txt", test::kWarnedTrain);
  put("set/A_9-.txt", faulty);
  put("set/B_linea.txt", line_of_length(12000));
  put("set/B_1-.txt", kTinyTrain);
  put("set/F_linea.txt", test::embedded_line_text());
  put("set/F_1-.txt", test::embedded_train_text());
  put("set/F_2-.txt", test::embedded_train_text());
  const std::vector<std::pair<std::string, std::string>> clean = {{"A", "1"}, {"A", "2"}, {"B", "1"}, {"F", "1"}, {"F", "2"}};
  for (const auto& [line, train] : clean) {
    const Outcome alone = run({"compile", "set/" + line + "_linea.txt", "set/" + line + "_" + train + "-.txt", "--out",
                               "alone_" + line + train});
    ASSERT_EQ(alone.status, 0) << alone.err;
  }
  for (const std::string threads : {"1", "2"}) {
    SCOPED_TRACE("-j " + threads);
    const std::string out = "out" + threads;
    EXPECT_EQ(run({"compile", "set", "--out", out, "-j", threads}).status, 3);  // A_0 is faulty
    for (const auto& [line, train] : clean) {
      const std::string alone = "alone_" + line + train + "/";
      for (const std::string& f : {line + "_linea.dat", line + "_" + train + ".sim", line + "_" + train + ".dat"}) {
        EXPECT_TRUE(get(out + "/" + f) == get(alone + f)) << f;
      }
    }
    EXPECT_FALSE(fs::exists(dir() / out / "A_0.sim"));
  }
  // Written all the same, a faulty build after clean ones draws its own plan.
  EXPECT_EQ(run({"compile", "set", "--out", "faulty_too", "-j", "1", "--write-faulty"}).status, 3);
  EXPECT_TRUE(fs::exists(dir() / "faulty_too" / "A_9.sim"));
  EXPECT_TRUE(get("faulty_too/A_linea.dat") == get("alone_A1/A_linea.dat"));
}

/// Which of two builds each file of `out` equals: 'a', 'b', or '?' for neither.
char which_build(const std::string& bytes, const std::string& a, const std::string& b) {
  return bytes == a ? 'a' : bytes == b ? 'b' : '?';
}

TEST_F(FolderMode, TwoFolderRunsIntoOneOutputFolderNeverLeaveAMixedSet) {
  // Two folders of the same five lines with three trains each; their lines
  // differ in length, so every binary file tells which run wrote it.
  const int kLines = 5;
  const std::vector<std::string> kTrains = {"1", "2", "3"};
  for (int l = 0; l < kLines; ++l) {
    const std::string line = "L" + std::to_string(l);
    put("a/" + line + "_linea.txt", line_of_length(10000));
    put("b/" + line + "_linea.txt", line_of_length(12000));
    for (const std::string& t : kTrains) {
      put("a/" + line + "_" + t + "-.txt", kTinyTrain);
      put("b/" + line + "_" + t + "-.txt", kTinyTrain);
    }
  }
  ASSERT_EQ(run({"compile", "a", "--out", "only_a"}).status, 0);
  ASSERT_EQ(run({"compile", "b", "--out", "only_b"}).status, 0);

  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    test::BackgroundProgram first(dir(), {"compile", "a", "--out", "o", "-j", "2"});
    test::BackgroundProgram second(dir(), {"compile", "b", "--out", "o", "-j", "2"});
    for (test::BackgroundProgram* p : {&first, &second}) {
      while (!p->read_line().empty()) {
      }
      EXPECT_EQ(p->wait(), 0);
    }
    for (int l = 0; l < kLines; ++l) {
      const std::string line = "L" + std::to_string(l);
      std::string writers;
      std::vector<std::string> files = {line + "_linea.dat"};
      for (const std::string& t : kTrains) {
        files.push_back(line + "_" + t + ".sim");
        files.push_back(line + "_" + t + ".dat");
      }
      for (const std::string& f : files) writers += which_build(get("o/" + f), get("only_a/" + f), get("only_b/" + f));
      EXPECT_TRUE(writers == std::string(files.size(), 'a') || writers == std::string(files.size(), 'b'))
          << line << ": files written by " << writers << " (line image, then each train's profile and track)";
    }
  }
}

}  // namespace
}  // namespace sb
