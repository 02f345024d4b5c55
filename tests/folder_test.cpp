// DiskFolder: whole-file replacement through a temporary file, and what is
// left on disk when a replacement fails.

#include "platform/folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_support.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

/// Names in `dir` that start with "." (where temporary files would be).
std::vector<std::string> hidden_entries(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) {
    const std::string name = entry.path().filename().string();
    if (!name.empty() && name[0] == '.') names.push_back(name);
  }
  return names;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

/// Runs `replace` and returns the failure message, or "" when it did not fail.
std::string replace_failure(DiskFolder& folder, const std::string& name, const std::string& bytes) {
  try {
    folder.replace(name, bytes);
  } catch (const PlatformFailure& failure) {
    return failure.what();
  }
  return "";
}

std::string every_byte_value() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  bytes += "\r\n\n\r";
  return bytes;
}

TEST(DiskFolder, ReplaceWritesExactlyTheBytes) {
  test::TempDir dir;
  DiskFolder folder(dir.path());
  const std::string bytes = every_byte_value();
  folder.replace("file.dat", bytes);
  EXPECT_EQ(read_file(dir.path() / "file.dat"), bytes);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"file.dat"});
  EXPECT_EQ(folder.read("file.dat"), bytes);
}

TEST(DiskFolder, ReplaceFullyReplacesALongerOlderFile) {
  test::TempDir dir;
  write_file(dir.path() / "file.dat", std::string(100000, 'x'));
  DiskFolder folder(dir.path());
  folder.replace("file.dat", "abc");
  EXPECT_EQ(read_file(dir.path() / "file.dat"), "abc");
  EXPECT_EQ(fs::file_size(dir.path() / "file.dat"), 3u);
  folder.replace("file.dat", "");
  EXPECT_EQ(fs::file_size(dir.path() / "file.dat"), 0u);
  EXPECT_TRUE(hidden_entries(dir.path()).empty());
}

TEST(DiskFolder, ReadRemoveAndExists) {
  test::TempDir dir;
  DiskFolder folder(dir.path());
  EXPECT_FALSE(folder.exists("none.txt"));
  EXPECT_EQ(folder.read("none.txt"), std::nullopt);
  EXPECT_NO_THROW(folder.remove("none.txt"));
  fs::create_directory(dir.path() / "sub");
  EXPECT_FALSE(folder.exists("sub"));  // a folder is not a file
  write_file(dir.path() / "a.txt", "1");
  EXPECT_TRUE(folder.exists("a.txt"));
  folder.remove("a.txt");
  EXPECT_FALSE(fs::exists(dir.path() / "a.txt"));
}

TEST(DiskFolder, ReadOnlyFolderFailsNamingTheFileAndKeepsTheOldOne) {
  test::TempDir dir;
  write_file(dir.path() / "old.dat", "previous good");
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Permission bits do not stop a privileged user.
  const fs::path probe = dir.path() / ".probe";
  const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    GTEST_SKIP() << "permission bits do not stop writes for this user";
  }
  DiskFolder folder(dir.path());
  const std::string message = replace_failure(folder, "old.dat", "new bytes");
  EXPECT_NE(message.find("old.dat"), std::string::npos) << message;
  EXPECT_EQ(read_file(dir.path() / "old.dat"), "previous good");
  EXPECT_TRUE(hidden_entries(dir.path()).empty());
}

TEST(DiskFolder, MissingFolderFailsNamingTheFile) {
  test::TempDir dir;
  DiskFolder folder(dir.path() / "missing");
  const std::string message = replace_failure(folder, "new.dat", "bytes");
  EXPECT_NE(message.find("new.dat"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(DiskFolder, FileInTheWayOfTheFolder) {
  test::TempDir dir;
  write_file(dir.path() / "notafolder", "keep me");
  DiskFolder folder(dir.path() / "notafolder");
  const std::string message = replace_failure(folder, "new.dat", "bytes");
  EXPECT_NE(message.find("new.dat"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "notafolder"));
  EXPECT_EQ(read_file(dir.path() / "notafolder"), "keep me");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"notafolder"});
}

TEST(DiskFolder, FolderInTheWayOfTheFile) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "target.txt");
  DiskFolder folder(dir.path());
  const std::string message = replace_failure(folder, "target.txt", "bytes");
  EXPECT_NE(message.find("target.txt"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_directory(dir.path() / "target.txt"));
  EXPECT_TRUE(hidden_entries(dir.path()).empty());
}

TEST(DiskFolder, WriteFailingPartWayKeepsThePreviousFile) {
  test::TempDir dir;
  write_file(dir.path() / "track.dat", "previous good");
  int calls = 0;
  DiskFolder folder(dir.path(), [&calls](int fd, const char* data, unsigned long size) -> long {
    if (++calls == 1) {
      const unsigned long part = size < 5 ? size : 5;
      return static_cast<long>(::write(fd, data, part));
    }
    errno = ENOSPC;
    return -1;
  });
  const std::string message = replace_failure(folder, "track.dat", std::string(1000, 'n'));
  EXPECT_EQ(calls, 2);
  EXPECT_NE(message.find("track.dat"), std::string::npos) << message;
  EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
  EXPECT_EQ(read_file(dir.path() / "track.dat"), "previous good");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"track.dat"});
}

TEST(DiskFolder, ShortWritesAreCompleted) {
  test::TempDir dir;
  int calls = 0;
  DiskFolder folder(dir.path(), [&calls](int fd, const char* data, unsigned long size) -> long {
    ++calls;
    return static_cast<long>(::write(fd, data, size < 7 ? size : 7));
  });
  const std::string bytes = every_byte_value();
  folder.replace("file.dat", bytes);
  EXPECT_EQ(read_file(dir.path() / "file.dat"), bytes);
  EXPECT_EQ(calls, static_cast<int>((bytes.size() + 6) / 7));
}

TEST(DiskFolder, WriteThatMakesNoProgressFailsInsteadOfHanging) {
  test::TempDir dir;
  int calls = 0;
  DiskFolder folder(dir.path(), [&calls](int, const char*, unsigned long) -> long { return ++calls > 1000 ? -1 : 0; });
  const std::string message = replace_failure(folder, "file.dat", "bytes");
  EXPECT_NE(message.find("file.dat"), std::string::npos) << message;
  EXPECT_LT(calls, 1000);
  EXPECT_TRUE(entries(dir.path()).empty());
}

}  // namespace
}  // namespace sb
