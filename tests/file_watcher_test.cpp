// Watching the descriptions: every way an editor saves wakes the watcher, in
// both of its modes; other files do not; a stop signal or a descriptor does.

#include "platform/file_watcher.h"

#include <csignal>
#include <fstream>
#if defined(_WIN32)
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "platform/stop_signals.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using std::chrono::milliseconds;
using Mode = FileWatcher::Mode;
using Wake = FileWatcher::Wake;

/// Long enough for any save to be seen; a wait that ends early is not slow.
constexpr milliseconds kAtMost(5000);
/// How long a wait lasts when nothing is expected to wake it.
constexpr milliseconds kQuiet(150);

using test::write_file;

class FileWatcherTest : public ::testing::TestWithParam<Mode> {
 protected:
  FileWatcherTest() : line_(dir_.path() / "L_linea.txt"), train_(dir_.path() / "L_1-.txt") {
    write_file(line_, "line");
    write_file(train_, "train");
  }
  FileWatcher watcher() { return FileWatcher({line_, train_}, GetParam(), milliseconds(20)); }

  test::TempDir dir_;
  std::filesystem::path line_, train_;
};

TEST_P(FileWatcherTest, UsesTheModeAskedFor) { EXPECT_EQ(watcher().mode(), GetParam()); }

TEST_P(FileWatcherTest, ASaveInPlaceWakesIt) {
  FileWatcher w = watcher();
  write_file(train_, "train, saved");
  EXPECT_EQ(w.wait(kAtMost), Wake::kChanged);
}

TEST_P(FileWatcherTest, ASaveByRenameWakesIt) {
  FileWatcher w = watcher();
  write_file(dir_.path() / "L_linea.txt.swp", "line, saved by rename");
  std::filesystem::rename(dir_.path() / "L_linea.txt.swp", line_);
  EXPECT_EQ(w.wait(kAtMost), Wake::kChanged);
}

TEST_P(FileWatcherTest, ARemovalAndAFileThatAppearsWakeIt) {
  FileWatcher w = watcher();
  std::filesystem::remove(train_);
  EXPECT_EQ(w.wait(kAtMost), Wake::kChanged);
  while (w.wait(kQuiet) == Wake::kChanged) {
  }
  write_file(train_, "train again");
  EXPECT_EQ(w.wait(kAtMost), Wake::kChanged);
}

TEST_P(FileWatcherTest, APermissionChangeWakesIt) {
  FileWatcher w = watcher();
  std::filesystem::permissions(line_, std::filesystem::perms::none);
  EXPECT_EQ(w.wait(kAtMost), Wake::kChanged);
  while (w.wait(kQuiet) == Wake::kChanged) {
  }
  std::filesystem::permissions(line_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(w.wait(kAtMost), Wake::kChanged);
}

/// Waits until nothing more wakes the watcher.
void settle(FileWatcher& w) {
  while (w.wait(kQuiet) == Wake::kChanged) {
  }
}

TEST_P(FileWatcherTest, AFolderRemovedAndMadeAgainIsWatchedAgain) {
  const auto folder = dir_.path() / "scenario";
  std::filesystem::create_directory(folder);
  const auto line = folder / "L_linea.txt", train = folder / "L_1-.txt";
  write_file(line, "line");
  write_file(train, "train");
  FileWatcher w({line, train}, GetParam(), milliseconds(20));
  for (int round = 0; round < 2; ++round) {
    std::filesystem::remove_all(folder);
    EXPECT_EQ(w.wait(kAtMost), Wake::kChanged) << round;
    settle(w);
    std::filesystem::create_directory(folder);
    write_file(line, "line again");
    write_file(train, "train again");
    EXPECT_EQ(w.wait(kAtMost), Wake::kChanged) << round;
    settle(w);
    // The new folder is the one watched: a save in it is seen.
    write_file(train, "train saved in the new folder");
    EXPECT_EQ(w.wait(kAtMost), Wake::kChanged) << round;
    settle(w);
  }
  // Renamed away and another put in its place (as an unpacked archive would).
  std::filesystem::rename(folder, dir_.path() / "old");
  EXPECT_EQ(w.wait(kAtMost), Wake::kChanged);
  settle(w);
  std::filesystem::create_directory(folder);
  write_file(line, "line, third folder");
  EXPECT_EQ(w.wait(kAtMost), Wake::kChanged);
  settle(w);
  write_file(dir_.path() / "old" / "L_1-.txt", "the old folder is not watched");
  EXPECT_EQ(w.wait(kQuiet), Wake::kTimeout);
  write_file(train, "saved");
  EXPECT_EQ(w.wait(kAtMost), Wake::kChanged);
}

TEST_P(FileWatcherTest, OtherFilesOfTheFolderDoNot) {
  FileWatcher w = watcher();
  write_file(dir_.path() / "notes.txt", "not watched");
  EXPECT_EQ(w.wait(kQuiet), Wake::kTimeout);
}

#if defined(_WIN32)
TEST_P(FileWatcherTest, AnEventSetInterruptsTheWait) {
  FileWatcher w = watcher();
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(w.wait(kQuiet, event), Wake::kTimeout);
  SetEvent(event);
  EXPECT_EQ(w.wait(kAtMost, event), Wake::kInterrupted);
  CloseHandle(event);
}
#else
TEST_P(FileWatcherTest, AReadableDescriptorInterruptsTheWait) {
  FileWatcher w = watcher();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_EQ(w.wait(kAtMost, fds[0]), Wake::kInterrupted);
  close(fds[0]);
  close(fds[1]);
}
#endif

INSTANTIATE_TEST_SUITE_P(BothModes, FileWatcherTest, ::testing::Values(Mode::kNotify, Mode::kPolling),
                         [](const auto& info) { return info.param == Mode::kNotify ? "Notify" : "Polling"; });

#if defined(_WIN32)
TEST(StopSignals, CtrlCAndCtrlBreakSetTheEventInsteadOfEndingTheProcess) {
  AllocConsole();  // the events need a console; an existing one will do
  SetConsoleCtrlHandler(nullptr, FALSE);  // Ctrl-C not ignored, whatever the parent asked
  StopSignals stop;
  EXPECT_EQ(stop.take(), 0);
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    GTEST_SKIP() << "this system offers no console to send Ctrl-C through (Wine has none)";
  }
  // Without the handler this process would have ended here.
  ASSERT_EQ(WaitForSingleObject(static_cast<HANDLE>(stop.handle()), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(stop.take(), SIGINT);
  EXPECT_EQ(WaitForSingleObject(static_cast<HANDLE>(stop.handle()), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0));
  ASSERT_EQ(WaitForSingleObject(static_cast<HANDLE>(stop.handle()), 5000), WAIT_OBJECT_0);
  EXPECT_EQ(stop.take(), SIGINT);
}
#else
TEST(StopSignals, CtrlCBecomesReadableInsteadOfEndingTheProcess) {
  {
    StopSignals stop;
    EXPECT_EQ(stop.take(), 0);
    ASSERT_EQ(raise(SIGINT), 0);
    pollfd fd{stop.handle(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 5000), 1);
    EXPECT_EQ(stop.take(), SIGINT);
    ASSERT_EQ(raise(SIGTERM), 0);
    EXPECT_EQ(stop.take(), SIGTERM);
  }
  sigset_t now;
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, nullptr, &now), 0);
  EXPECT_FALSE(sigismember(&now, SIGINT));  // the caller's mask is back
}
#endif

}  // namespace
}  // namespace sb
