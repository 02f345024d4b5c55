// The real executable, run with no arguments from a copy in a temporary
// folder: what it prints, what it leaves in its folder, and how it stops when
// a file cannot be written.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/folder_lock.h"
#include "tests/background_program.h"
#include "tests/golden_digests.h"
#include "tests/sha256.h"
#include "tests/test_support.h"
#include "tests/test_paths.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

using test::expected_groups;
using test::ExpectedFile;

// Reads the whole file as bytes; a missing or unreadable file yields an empty string, because the
// failed stream gives an empty range.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name of the copy in the test folder, which outputs() leaves out of what it lists.
constexpr const char* kProgram = "scenario_builder";

// Each test gets its own temporary folder holding a bin folder with a fresh copy of the built
// program, so runs in different tests never see each other's files.
class DefaultBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // The published digests come in two groups: the six files a default build must write, then two
    // files it must not write.
    groups_ = expected_groups();
    ASSERT_EQ(groups_.size(), 2u);
    ASSERT_EQ(groups_[0].size(), 6u);
    ASSERT_EQ(groups_[1].size(), 2u);
    fs::create_directory(bin());
    fs::copy_file(test::program_file(), bin() / kProgram);
    // Gives the owner read, write and execute on the copy, so the shell can run it whatever bits
    // the copy ended up with.
    fs::permissions(bin() / kProgram, fs::perms::owner_all);
  }

  fs::path bin() const { return dir_.path() / "bin"; }
  fs::path stderr_file() const { return dir_.path() / "stderr.txt"; }

  /// Runs the copy with no arguments; returns its exit status (-1 if it did not exit).
  /// `standard_output` redirects standard output (default: /dev/null).
  int run(const std::string& standard_output = ">/dev/null") {
    // Both paths are single-quoted for the shell. Standard input is /dev/null so the program can
    // never wait on a terminal, and standard error goes to a file that standard_error() reads
    // back.
    const std::string command =
        "'" + (bin() / kProgram).string() + "' </dev/null " + standard_output + " 2>'" + stderr_file().string() + "'";
    const int raw = std::system(command.c_str());
    // std::system returns -1 when no shell could be started, and WIFEXITED is false when the
    // program was killed by a signal; both cases become -1, which no test expects.
    return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string standard_error() const { return read_file(stderr_file()); }
  /// The waiting window's line, then the one summary line naming the folder.
  std::string said_on_success() const {
    // The whole of standard error on a successful run, compared byte for byte, with the absolute
    // bin path in quotes.
    return "Attendere\nwrote the 3 crew documents and the 3 binary files of Firenze_Bologna 1536 into '" +
           bin().string() + "'\n";
  }

  /// The files in the program folder, the program itself left out.
  std::map<std::string, std::string> outputs() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(bin())) {
      const std::string name = entry.path().filename().string();
      if (name == kProgram) continue;
      // A directory is recorded under its name with a placeholder instead of being read, so a
      // folder left where a file belongs still shows up in the listing. The map keeps names in
      // byte order.
      files[name] = entry.is_regular_file() ? read_file(entry.path()) : std::string("<not a file>");
    }
    return files;
  }

  test::TempDir dir_;
  std::vector<std::vector<ExpectedFile>> groups_;
};

TEST_F(DefaultBuild, LeavesExactlyTheSixPublishedFiles) {
  ASSERT_EQ(run(), 0) << standard_error();
  EXPECT_EQ(standard_error(), said_on_success());
  const auto files = outputs();
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  std::vector<std::string> expected_names;
  for (const ExpectedFile& e : groups_[0]) expected_names.push_back(e.name);
  std::sort(expected_names.begin(), expected_names.end());
  // The map's keys come out sorted, so the expected names are sorted too before comparing whole
  // lists.
  EXPECT_EQ(names, expected_names);  // no description file, no temporary file
  for (const ExpectedFile& e : groups_[0]) {
    const auto it = files.find(e.name);
    ASSERT_NE(it, files.end()) << e.name;
    EXPECT_EQ(it->second.size(), e.size) << e.name;
    EXPECT_EQ(test::sha256_hex(it->second), e.sha256) << e.name;
  }
  // The second group lists files a default build must not leave behind.
  for (const ExpectedFile& e : groups_[1]) EXPECT_FALSE(fs::exists(bin() / e.name)) << e.name;
}

TEST_F(DefaultBuild, SecondRunReplacesEveryFileWithTheSameBytes) {
  ASSERT_EQ(run(), 0) << standard_error();
  const auto first = outputs();
  ASSERT_EQ(first.size(), 6u);
  // Longer leftovers must not survive the second run.
  for (const auto& [name, bytes] : first) {
    // Appending 5000 bytes makes every file longer than the program writes it. If the second run
    // overwrote in place without truncating, the tail would remain and the comparison below would
    // fail.
    std::ofstream(bin() / name, std::ios::binary | std::ios::app) << std::string(5000, '#');
  }
  ASSERT_EQ(run(), 0) << standard_error();
  EXPECT_EQ(standard_error(), said_on_success());
  EXPECT_TRUE(outputs() == first);
}

/// The lines of `text`, each ended by a line feed.
std::vector<std::string> lines_of(const std::string& text) {
  // getline drops the final line feed, so a text ending in one yields no trailing empty line; the
  // test checks that last byte separately.
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

TEST_F(DefaultBuild, FailedStepEndsTheRunAndKeepsEarlierFiles) {
  // The slowdown order (the fourth text) cannot replace a folder of its name.
  const std::string blocked = "Firenze_Bologna_1536_rallentamenti.txt";
  // A directory where the fourth file goes makes that write fail. The run must exit with status 1
  // and print exactly two lines: the waiting window's line, then one naming the blocked file.
  fs::create_directory(bin() / blocked);
  EXPECT_EQ(run(), 1);
  const std::string err = standard_error();
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), '\n');
  const auto lines = lines_of(err);
  ASSERT_EQ(lines.size(), 2u) << err;
  EXPECT_EQ(lines[0], "Attendere");
  EXPECT_NE(lines[1].find(blocked), std::string::npos) << lines[1];

  const auto files = outputs();
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  // Listed in the map's byte order: '-' sorts before '_', and '1' before 'l', so the train files
  // come before the line file.
  EXPECT_EQ(names, (std::vector<std::string>{"Firenze_Bologna_1536-.txt", "Firenze_Bologna_1536_note.txt", blocked,
                                             "Firenze_Bologna_linea.txt"}));
  EXPECT_TRUE(fs::is_directory(bin() / blocked));
  // The earlier files are complete.
  std::map<std::string, std::string> published;
  for (const auto& group : groups_) {
    for (const ExpectedFile& e : group) published[e.name] = e.sha256;
  }
  // The files written before the failure must match their published digests, so a failed step
  // leaves no partial earlier file.
  for (const char* name : {"Firenze_Bologna_linea.txt", "Firenze_Bologna_1536-.txt", "Firenze_Bologna_1536_note.txt"}) {
    EXPECT_EQ(test::sha256_hex(files.at(name)), published.at(name)) << name;
  }
}

TEST_F(DefaultBuild, ReadOnlyFolderEndsTheRunNamingTheFirstFile) {
  // The folder keeps read and search permission but loses write permission. The probe file then
  // checks whether the bits really stop writes for this user; if it can be created, the test is
  // skipped.
  fs::permissions(bin(), fs::perms::owner_read | fs::perms::owner_exec);
  const fs::path probe = bin() / ".probe";
  const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    GTEST_SKIP() << "permission bits do not stop writes for this user";
  }
  EXPECT_EQ(run(), 1);
  const auto lines = lines_of(standard_error());
  ASSERT_EQ(lines.size(), 2u) << standard_error();
  EXPECT_EQ(lines[0], "Attendere");
  EXPECT_NE(lines[1].find("Firenze_Bologna_linea.txt"), std::string::npos) << lines[1];
  // The first file the program writes is the line file; its failure leaves the folder empty.
  EXPECT_TRUE(outputs().empty());
}

TEST_F(DefaultBuild, WaitsWhileAnotherRunHoldsItsFolder) {
  // The lock is taken before the program starts, so its first line must be the waiting message and
  // nothing may be written yet. Releasing the lock with reset lets the run go on to the waiting
  // window's line and a normal exit.
  auto held = std::make_unique<FolderLock>(bin());
  test::BackgroundProgram build(bin(), {}, bin() / kProgram);
  EXPECT_EQ(build.read_line(), "waiting for another run writing into '" + bin().string() + "'");
  EXPECT_TRUE(outputs().empty()) << "nothing is written while the other run holds the folder";
  held.reset();
  EXPECT_EQ(build.read_line(), "Attendere");
  EXPECT_EQ(build.wait(), 0);
  EXPECT_EQ(outputs().size(), 6u);
}

TEST_F(DefaultBuild, ClosedStandardOutputIsNoFailureWhenNothingIsWrittenThere) {
  // ">&-" closes standard output; the run still succeeds because everything it prints goes to
  // standard error.
  EXPECT_EQ(run(">&-"), 0) << standard_error();
  EXPECT_EQ(standard_error(), said_on_success());
  EXPECT_EQ(outputs().size(), 6u);
}

TEST_F(DefaultBuild, StaleTemporariesOfAKilledRunAreRemoved) {
  // A leftover named like a temporary of this program (a leading dot, an output name, then the
  // program name and a suffix) must be deleted. A dot file of another shape, such as .keep.me,
  // must be kept; seven files are the six outputs plus that one.
  const std::string stale = ".Firenze_Bologna_linea.dat.scenario_builder-k1LLed";
  std::ofstream(bin() / stale) << std::string(100000, 'h');
  std::ofstream(bin() / ".keep.me") << "mine";
  ASSERT_EQ(run(), 0) << standard_error();
  const auto files = outputs();
  EXPECT_EQ(files.count(stale), 0u);
  EXPECT_EQ(files.at(".keep.me"), "mine");
  EXPECT_EQ(files.size(), 7u);
}

}  // namespace
}  // namespace sb
