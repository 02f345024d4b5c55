// The driver of the default build, in memory: the sequence, the waiting
// window, the fatal message, the warning for a recorded fault, and a failed write.

#include "driver/form1.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/folder_lock.h"
#include "platform/output_file.h"
#include "tests/test_support.h"

namespace sb {
namespace {

/// Records what the build shows instead of printing it.
class RecordingPlatform : public Platform {
 public:
  void show_window(std::string_view caption) override { shown.emplace_back("window:" + std::string(caption)); }
  void message_box(std::string_view text) override { shown.emplace_back("box:" + std::string(text)); }
  void report(std::string_view line) override { shown.emplace_back("report:" + std::string(line)); }
  std::filesystem::path program_folder() const override { return "."; }
  std::vector<std::string> shown;
};

/// A memory folder that edits a description as the compiler reads it back,
/// or refuses to write one file: the embedded content alone never faults.
class EditingFolder : public MemoryFolder {
 public:
  std::string edit_file;
  std::string insert_before_end;  ///< inserted before the closing "[fine]" line
  std::string refuse;             ///< a file name whose write fails

  std::optional<std::string> read(const std::string& name) const override {
    auto bytes = MemoryFolder::read(name);
    if (bytes && name == edit_file) bytes->insert(bytes->rfind("[fine]"), insert_before_end);
    return bytes;
  }
  void replace(const std::string& name, std::string_view bytes) override {
    if (name == refuse) throw PlatformFailure("cannot write '" + name + "': No space left on device");
    MemoryFolder::replace(name, bytes);
  }
};

const ScenarioIdentity kId = embedded_identity();

std::vector<std::string> crew_documents() {
  return {kId.notes_file(), kId.slowdown_order_file(), kId.train_card_file()};
}
std::vector<std::string> binary_files() { return {kId.line_image_file(), kId.profile_file(), kId.track_file()}; }

TEST(Form1, CleanBuildShowsOnlyTheWindowAndLeavesSixFiles) {
  RecordingPlatform platform;
  EditingFolder folder;
  Form1 form(platform, folder);
  EXPECT_EQ(form.Form_Load(), kExitClean);
  EXPECT_EQ(platform.shown, std::vector<std::string>{"window:Attendere"});
  EXPECT_EQ(folder.files().size(), 6u);
  EXPECT_FALSE(folder.exists(kId.line_description_file()));
  EXPECT_FALSE(folder.exists(kId.train_description_file()));
  // The five texts in their fixed order, then the binary files.
  const std::vector<std::string> order = {
      kId.line_description_file(), kId.train_description_file(), kId.notes_file(),   kId.slowdown_order_file(),
      kId.train_card_file(),       kId.line_image_file(),        kId.profile_file(), kId.track_file()};
  EXPECT_EQ(folder.write_order(), order);
}

TEST(Form1, StampPlaceTakenShowsTheNumberAndWritesNoBinaryFile) {
  RecordingPlatform platform;
  EditingFolder folder;
  folder.edit_file = kId.train_description_file();
  folder.insert_before_end = "abbattimento,  50,  7\r\n";  // a word in cell 1
  Form1 form(platform, folder);
  EXPECT_EQ(form.Form_Load(), kExitFatal);
  EXPECT_EQ(platform.shown.back(), "box: Errore n. 1250");
  for (const auto& name : crew_documents()) EXPECT_TRUE(folder.exists(name)) << name;
  for (const auto& name : binary_files()) EXPECT_FALSE(folder.exists(name)) << name;
}

TEST(Form1, RecordedFaultWritesTheFilesAndWarnsOnce) {
  RecordingPlatform platform;
  EditingFolder folder;
  folder.edit_file = kId.train_description_file();
  folder.insert_before_end = "segnale,    1050,   1, 5, 1,  0, 0,    0,  0,0,0, 0\r\n";  // same cell twice
  Form1 form(platform, folder);
  EXPECT_EQ(form.Form_Load(), kExitRecorded);
  EXPECT_EQ(form.model().error_code, 16);
  ASSERT_EQ(platform.shown.size(), 2u);
  EXPECT_EQ(platform.shown[1], "report:warning: error 16: signal on an occupied cell (position 1050 m)");
  for (const auto& name : binary_files()) EXPECT_TRUE(folder.exists(name)) << name;
}

TEST(Form1, FailedWriteEndsTheRunAndKeepsEarlierFiles) {
  RecordingPlatform platform;
  EditingFolder folder;
  folder.refuse = kId.slowdown_order_file();
  Form1 form(platform, folder);
  EXPECT_EQ(form.Form_Load(), kExitFatal);
  EXPECT_EQ(platform.shown.back(), "report:cannot write '" + kId.slowdown_order_file() + "': No space left on device");
  EXPECT_TRUE(folder.exists(kId.notes_file()));
  EXPECT_FALSE(folder.exists(kId.train_card_file()));
  for (const auto& name : binary_files()) EXPECT_FALSE(folder.exists(name)) << name;
}

TEST(Form1, OnDiskAFailedRenameLeavesTheOlderBinaryFilesAsASet) {
  test::TempDir dir;
  for (const auto& name : binary_files()) std::ofstream(dir.path() / name) << "older build";
  // Five texts are renamed into place first; the eighth rename is the track's.
  int renames = 0;
  DiskFolder folder(dir.path(), {}, [&renames](const char* from, const char* to) {
    if (++renames == 8) {
      errno = EIO;
      return -1;
    }
    return system_rename(from, to);
  });
  RecordingPlatform platform;
  Form1 form(platform, folder);
  EXPECT_EQ(form.Form_Load(), kExitFatal);
  EXPECT_EQ(platform.shown.back(),
            "report:cannot write '" + (dir.path() / kId.track_file()).string() + "': " + std::strerror(EIO));
  for (const auto& name : binary_files()) {
    std::ifstream in(dir.path() / name);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "older build") << name;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename() == kLockFileName) continue;  // Windows' lock file stays by design
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
}

}  // namespace
}  // namespace sb
