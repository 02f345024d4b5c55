// The tests' own runners of the program: a run that hangs fails its test in
// one line within the time given, and is killed and reaped, so that the rest
// of the suite goes on.

#include "tests/program_runner.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/folder_lock.h"
#include "tests/background_program.h"
#include "tests/test_support.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

/// A compile that cannot end: another holder keeps its output folder.
class HungProgram : public ::testing::Test {
 protected:
  HungProgram() {
    fs::create_directories(ws() / "out");
    fs::create_directories(tmp_.path() / "capture");
    std::ofstream(ws() / "Prova_linea.txt") << test::kPlainLine;
    std::ofstream(ws() / "Prova_42-.txt") << test::kPlainTrain;
    held_ = std::make_unique<FolderLock>(ws() / "out");
  }
  fs::path ws() const { return tmp_.path() / "ws"; }
  fs::path capture() const { return tmp_.path() / "capture"; }
  static std::vector<std::string> compile() { return {"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out"}; }

  /// No child is left, running or unreaped.
  static bool no_child_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

  test::TempDir tmp_;
  std::unique_ptr<FolderLock> held_;
};

TEST_F(HungProgram, RunProgramGivesUpAtItsDeadlineInOneLine) {
  ASSERT_TRUE(held_->held());
  const auto start = std::chrono::steady_clock::now();
  test::Outcome o;
  EXPECT_NONFATAL_FAILURE(o = test::run_program(ws(), capture(), compile(), "", 300ms),
                          "the program did not end within 300 ms");
  EXPECT_LT(std::chrono::steady_clock::now() - start, test::kProgramDeadline);
  EXPECT_EQ(o.status, -1);
  EXPECT_TRUE(no_child_left());
  EXPECT_TRUE(fs::is_empty(ws() / "out"));
}

TEST_F(HungProgram, BackgroundProgramGivesUpOnASilentProgramAndOnOneThatDoesNotEnd) {
  ASSERT_TRUE(held_->held());
  test::BackgroundProgram build(ws(), compile());
  // The first line comes under the usual deadline (a sanitized program starts
  // slowly); only the silence after it is given the short one.
  EXPECT_EQ(build.read_line(), "waiting for another run writing into 'out'");
  build.limit(300ms);
  std::string line = "unchanged";
  EXPECT_NONFATAL_FAILURE(line = build.read_line(), "the program wrote no whole line within 300 ms");
  EXPECT_EQ(line, "");
  int status = 0;
  EXPECT_NONFATAL_FAILURE(status = build.wait(), "the program did not end within 300 ms");
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(no_child_left());
}

TEST_F(HungProgram, AProgramThatEndsInTimeIsNotAFailure) {
  held_.reset();
  const test::Outcome o = test::run_program(ws(), capture(), compile());
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(no_child_left());
}

}  // namespace
}  // namespace sb
