// DiskFolder: whole-file replacement through a temporary file, and what is
// left on disk when a replacement fails; sets of files, special files,
// permissions, the folder lock, the temporaries of interrupted runs, and the
// checks made before an input is read.

#include "platform/folder.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/folder_lock.h"
#include "platform/input_file.h"
#include "platform/temporaries.h"
#include "tests/test_support.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

// Opens in binary mode so line ends come back byte for byte; a missing file gives an empty string,
// since the failed stream yields no characters.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using test::write_file;

/// Names in `dir` that start with "." (where temporary files would be).
std::vector<std::string> hidden_entries(const fs::path& dir) {
  std::vector<std::string> names;
  // The error_code overload makes a missing or unreadable folder give an empty list instead of
  // throwing.
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) {
    const std::string name = entry.path().filename().string();
    // Temporary files of a replacement are named with a leading dot, as is_temporary_name's cases
    // show, so an empty result means none were left behind.
    if (!name.empty() && name[0] == '.') names.push_back(name);
  }
  return names;
}

// Uses the throwing overload, so a missing folder fails the test. Iteration order is unspecified,
// so results are only compared with lists of zero or one name.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  return names;
}

/// Runs `replace` and returns the failure message, or "" when it did not fail.
std::string replace_failure(DiskFolder& folder, const std::string& name, const std::string& bytes) {
  // Only PlatformFailure is caught; any other exception propagates and fails the test.
  try {
    folder.replace(name, bytes);
  } catch (const PlatformFailure& failure) {
    return failure.what();
  }
  return "";
}

// All 256 byte values, NUL included, then CR LF, LF and CR: 260 bytes in all, so any line-end
// translation or cut at a NUL shows up in the comparison.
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
  // Exactly one entry: the temporary used for the write must be gone once the replacement is done.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"file.dat"});
  EXPECT_EQ(folder.read("file.dat"), bytes);
}

TEST(DiskFolder, ReplaceFullyReplacesALongerOlderFile) {
  test::TempDir dir;
  // The old file is far longer than the new bytes, so a write over it that did not truncate would
  // leave old bytes after the new three.
  write_file(dir.path() / "file.dat", std::string(100000, 'x'));
  DiskFolder folder(dir.path());
  folder.replace("file.dat", "abc");
  EXPECT_EQ(read_file(dir.path() / "file.dat"), "abc");
  EXPECT_EQ(fs::file_size(dir.path() / "file.dat"), 3u);
  // Replacing with no bytes leaves an empty file, not a missing one.
  folder.replace("file.dat", "");
  EXPECT_EQ(fs::file_size(dir.path() / "file.dat"), 0u);
  EXPECT_TRUE(hidden_entries(dir.path()).empty());
}

TEST(DiskFolder, ReadRemoveAndExists) {
  test::TempDir dir;
  DiskFolder folder(dir.path());
  EXPECT_FALSE(folder.exists("none.txt"));
  EXPECT_EQ(folder.read("none.txt"), std::nullopt);
  // Removing a file that is not there is not an error.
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
  // Read and execute only: entries can be listed and opened, but no new file can be made in the
  // folder.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Permission bits do not stop a privileged user.
  const fs::path probe = dir.path() / ".probe";
  // Tries to create a file directly; success means this user bypasses permission bits, e.g. root,
  // and the test cannot see a refusal.
  const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
  // The probe is closed and removed before skipping so the folder holds only old.dat again.
  if (fd >= 0) {
    ::close(fd);
    ::unlink(probe.c_str());
    GTEST_SKIP() << "permission bits do not stop writes for this user";
  }
  DiskFolder folder(dir.path());
  // The replacement must fail, name the target in its message, keep the old bytes and leave no
  // temporary.
  const std::string message = replace_failure(folder, "old.dat", "new bytes");
  EXPECT_NE(message.find("old.dat"), std::string::npos) << message;
  EXPECT_EQ(read_file(dir.path() / "old.dat"), "previous good");
  EXPECT_TRUE(hidden_entries(dir.path()).empty());
}

TEST(DiskFolder, MissingFolderFailsNamingTheFile) {
  test::TempDir dir;
  // The folder does not exist; replace must fail without creating it.
  DiskFolder folder(dir.path() / "missing");
  const std::string message = replace_failure(folder, "new.dat", "bytes");
  EXPECT_NE(message.find("new.dat"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(DiskFolder, FileInTheWayOfTheFolder) {
  test::TempDir dir;
  write_file(dir.path() / "notafolder", "keep me");
  // The path given as the folder is a regular file; replace must fail and leave that file and its
  // bytes as they were.
  DiskFolder folder(dir.path() / "notafolder");
  const std::string message = replace_failure(folder, "new.dat", "bytes");
  EXPECT_NE(message.find("new.dat"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "notafolder"));
  EXPECT_EQ(read_file(dir.path() / "notafolder"), "keep me");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"notafolder"});
}

TEST(DiskFolder, FolderInTheWayOfTheFile) {
  test::TempDir dir;
  // A directory holds the target's name; the replacement must fail, keep the directory and leave
  // no temporary.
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
  // The write hook takes a descriptor, bytes and a count and returns bytes written, or -1 with
  // errno set. The first call writes at most 5 bytes; the second fails with ENOSPC.
  DiskFolder folder(dir.path(), [&calls](int fd, const char* data, unsigned long size) -> long {
    if (++calls == 1) {
      const unsigned long part = size < 5 ? size : 5;
      return static_cast<long>(::write(fd, data, part));
    }
    errno = ENOSPC;
    return -1;
  });
  const std::string message = replace_failure(folder, "track.dat", std::string(1000, 'n'));
  // Two calls: the short first write was continued, and the first error ended the replacement
  // without more tries.
  EXPECT_EQ(calls, 2);
  EXPECT_NE(message.find("track.dat"), std::string::npos) << message;
  // The message carries the system's text for ENOSPC, as std::strerror gives it.
  EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
  EXPECT_EQ(read_file(dir.path() / "track.dat"), "previous good");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"track.dat"});
}

TEST(DiskFolder, ShortWritesAreCompleted) {
  test::TempDir dir;
  int calls = 0;
  DiskFolder folder(dir.path(), [&calls](int fd, const char* data, unsigned long size) -> long {
    ++calls;
    // Writes at most 7 bytes per call, so replace must loop until every byte is written.
    return static_cast<long>(::write(fd, data, size < 7 ? size : 7));
  });
  const std::string bytes = every_byte_value();
  folder.replace("file.dat", bytes);
  EXPECT_EQ(read_file(dir.path() / "file.dat"), bytes);
  // One call per 7 bytes, rounded up: 260 bytes give (260 + 6) / 7 = 38 calls.
  EXPECT_EQ(calls, static_cast<int>((bytes.size() + 6) / 7));
}

TEST(DiskFolder, WriteThatMakesNoProgressFailsInsteadOfHanging) {
  test::TempDir dir;
  int calls = 0;
  // The hook writes nothing on every call and turns to -1 only after 1000 calls.
  DiskFolder folder(dir.path(), [&calls](int, const char*, unsigned long) -> long { return ++calls > 1000 ? -1 : 0; });
  const std::string message = replace_failure(folder, "file.dat", "bytes");
  EXPECT_NE(message.find("file.dat"), std::string::npos) << message;
  // Fewer than 1000 calls: replace gave up on writes that made no progress by itself, before the
  // hook's own error.
  EXPECT_LT(calls, 1000);
  // No file and no temporary is left after the failure.
  EXPECT_TRUE(entries(dir.path()).empty());
}

// ---- Permissions ---------------------------------------------------------------

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Masking with 07777 keeps the permission bits plus set-user-id, set-group-id and sticky, and
  // drops the file-type bits.
  return st.st_mode & 07777;
}

/// Sets the umask for one test and puts the old one back.
class Umask {
 public:
  // ::umask returns the mask it replaces, which is kept to put back on destruction. The mask is
  // process-wide, so it also holds for any other thread while the object lives.
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(DiskFolder, NewFilesGetEveryPermissionTheUmaskLeaves) {
  // A zero mask is included, so a mode forced by the folder itself, not left to the umask, would
  // show.
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
    test::TempDir dir;
    // Declared after dir, so it is destroyed first: the old umask is back before the folder is
    // removed.
    const Umask umask(mask);
    DiskFolder(dir.path()).replace("new.txt", "x");
    // The expected mode is 0666 with the mask's bits cleared: 022 gives 0644, 027 gives 0640, 077
    // gives 0600 and 0 gives 0666.
    EXPECT_EQ(mode_of(dir.path() / "new.txt"), 0666 & ~mask) << std::oct << mask;
  }
}

TEST(DiskFolder, AReplacedFileKeepsItsMode) {
  // With umask 022 a new file would be 0644; modes such as 0600 or 0444 can only come out if the
  // old file's mode is carried over.
  for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}, mode_t{0444}}) {
    test::TempDir dir;
    const Umask umask(022);
    write_file(dir.path() / "old.dat", "old");
    ASSERT_EQ(::chmod((dir.path() / "old.dat").c_str(), mode), 0);
    DiskFolder(dir.path()).replace("old.dat", "new");
    EXPECT_EQ(read_file(dir.path() / "old.dat"), "new");
    EXPECT_EQ(mode_of(dir.path() / "old.dat"), mode) << std::oct << mode;
  }
}

// The set-user-id, set-group-id and sticky bits are part of the mode a
// replaced file keeps, for root as for the file's owner.
TEST(DiskFolder, AReplacedFileKeepsItsSetIdAndStickyBits) {
  for (const mode_t mode : {mode_t{04755}, mode_t{02755}, mode_t{01644}, mode_t{06750}, mode_t{07700}}) {
    test::TempDir dir;
    const Umask umask(022);
    const fs::path file = dir.path() / "old.dat";
    write_file(file, "old");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
    // Some file systems or users cannot set these bits; the test is skipped when chmod did not
    // give the mode asked for. GTEST_SKIP returns from the test, so the remaining modes are not
    // tried either.
    if (mode_of(file) != mode) GTEST_SKIP() << "this file system does not keep mode " << std::oct << mode;
    DiskFolder(dir.path()).replace("old.dat", "new");
    EXPECT_EQ(read_file(file), "new");
    EXPECT_EQ(mode_of(file), mode) << std::oct << mode;
  }
}

TEST(DiskFolder, RootKeepsTheOwnerAndGroupOfAReplacedFile) {
  // Only an effective user id of 0 can give a file to another owner, which the setup needs.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another owner";
  test::TempDir dir;
  const fs::path file = dir.path() / "theirs.dat";
  write_file(file, "old");
  // Owner and group differ from the running user, so a replacement made by a new file would show
  // root's ids instead.
  ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  DiskFolder(dir.path()).replace("theirs.dat", "new");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  // Mode is kept too, besides owner and group.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// ---- Special files in the place of an output -------------------------------------

/// What a reader drained from a FIFO while a write ran.
class FifoReader {
 public:
  /// Opens `fifo` for reading, and for writing too, so that the reader sees
  /// no end of file before the writer under test has come and gone.
  explicit FifoReader(const fs::path& fifo)
      : read_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), keep_open_(::open(fifo.c_str(), O_WRONLY)) {
    ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) & ~O_NONBLOCK);
    // Reads until read returns 0, end of file once every writer has closed, or a negative value on
    // error.
    thread_ = std::thread([this] {
      char buffer[4096];
      for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) > 0;)
        bytes_.append(buffer, static_cast<std::size_t>(n));
    });
  }
  /// Everything written, once the writer under test has closed it.
  std::string finish() {
    ::close(keep_open_);
    // Waits for the reading thread's end of file; keep_open_ was closed just before, so only the
    // writer under test was left to close the FIFO.
    thread_.join();
    ::close(read_);
    return bytes_;
  }

 private:
  // Opened without blocking, since a blocking read-only open would wait for a writer; the
  // constructor then clears O_NONBLOCK so the thread's reads wait for data.
  int read_;
  // A write end held by the reader itself, so the reading thread sees no end of file between the
  // constructor and the writer under test.
  int keep_open_;
  std::string bytes_;
  std::thread thread_;
};

TEST(DiskFolder, AFifoWithAReaderIsWrittenThroughAndStaysAFifo) {
  test::TempDir dir;
  const fs::path fifo = dir.path() / "picture.svg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  FifoReader reader(fifo);
  const std::string bytes(200000, 'p');  // more than a pipe holds at once
  // replace must write through the FIFO to the reader rather than put a regular file in its place.
  DiskFolder(dir.path()).replace("picture.svg", bytes);
  EXPECT_EQ(reader.finish(), bytes);
  EXPECT_TRUE(fs::is_fifo(fifo));
  // The FIFO is still the only entry: it was neither replaced nor joined by a temporary.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"picture.svg"});
}

TEST(DiskFolder, AFifoWithoutAReaderIsRefusedAtOnce) {
  test::TempDir dir;
  const fs::path fifo = dir.path() / "picture.svg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  DiskFolder folder(dir.path());
  // With no reader, replace must fail at once rather than wait for one, say so in its message, and
  // leave the FIFO as it was.
  const std::string message = replace_failure(folder, "picture.svg", "bytes");
  EXPECT_NE(message.find("picture.svg"), std::string::npos) << message;
  EXPECT_NE(message.find("no process is reading the FIFO"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"picture.svg"});
}

TEST(DiskFolder, ACharacterDeviceIsWrittenThroughNeverReplaced) {
  test::TempDir dir;
  const fs::path device = dir.path() / "null";
  // Making a device node needs privilege; the test is skipped where mknod fails.
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) GTEST_SKIP() << "cannot make a device node here";
  // Writing into the device must succeed and leave it a character device; no regular file takes
  // its place.
  DiskFolder(dir.path()).replace("null", "into the void");
  EXPECT_TRUE(fs::is_character_file(device));
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"null"});
}

TEST(DiskFolder, ASocketIsRefusedAndStays) {
  test::TempDir dir;
  const fs::path path = dir.path() / "s.svg";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, hence strictly less than its size before the
  // strcpy.
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  // bind creates the socket's node in the folder; it stays there after the descriptor is closed.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  DiskFolder folder(dir.path());
  // Called while the socket is still bound, then closed at once whatever the result, before the
  // checks.
  const std::string message = replace_failure(folder, "s.svg", "bytes");
  ::close(fd);
  EXPECT_NE(message.find("s.svg"), std::string::npos) << message;
  EXPECT_NE(message.find("not a regular file (a socket)"), std::string::npos) << message;
  EXPECT_TRUE(fs::is_socket(path));
}

TEST(DiskFolder, ALinkStaysALinkAndWhatItPointsToIsReplaced) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "real");
  write_file(dir.path() / "real" / "file.dat", "old");
  // A relative link, resolved from the folder holding it.
  fs::create_symlink("real/file.dat", dir.path() / "link.dat");
  // The replacement follows the link: the file it points to gets the new bytes and the link itself
  // stays.
  DiskFolder(dir.path()).replace("link.dat", "new");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.dat"));
  EXPECT_EQ(read_file(dir.path() / "real" / "file.dat"), "new");
  EXPECT_TRUE(hidden_entries(dir.path()).empty());
  // Neither the link's folder nor its target's folder keeps a temporary.
  EXPECT_TRUE(hidden_entries(dir.path() / "real").empty());
}

// ---- Sets of files -----------------------------------------------------------------

const std::vector<std::string> kSet = {"a_linea.dat", "a_1.sim", "a_1.dat"};

// Each file's bytes begin with the tag and a colon, so set_on_disk can tell which run wrote it;
// size pads the rest, e.g. set_of("new", 10) gives a_1.dat "new:a_1.dat" plus 10 dots, 21 bytes.
std::vector<FileWrite> set_of(const std::string& tag, std::size_t size = 1000) {
  std::vector<FileWrite> files;
  for (const std::string& name : kSet) {
    const std::string bytes = tag + ":" + name + std::string(size, '.');
    // The lambda keeps its own copy of bytes, so it outlives this loop; replace_all later calls it
    // with a sink to get the file's contents.
    files.push_back({name, [bytes](const ByteSink& sink) { sink(bytes); }});
  }
  return files;
}

/// The three files of the set, as they are on disk ("" for a missing one).
std::vector<std::string> set_on_disk(const fs::path& dir) {
  std::vector<std::string> tags;
  for (const std::string& name : kSet) {
    const std::string bytes = fs::exists(dir / name) ? read_file(dir / name) : "";
    // The text before the colon is the tag; a missing file gives "" because find returns npos and
    // substr of an empty string is empty.
    tags.push_back(bytes.substr(0, bytes.find(':')));
  }
  return tags;
}

// Only PlatformFailure is caught; any other exception propagates and fails the test.
std::string replace_all_failure(DiskFolder& folder, const std::vector<FileWrite>& files) {
  try {
    folder.replace_all(files);
  } catch (const PlatformFailure& failure) {
    return failure.what();
  }
  return "";
}

TEST(DiskFolderSet, ReplacesAllThreeFiles) {
  test::TempDir dir;
  DiskFolder folder(dir.path());
  folder.replace_all(set_of("old"));
  folder.replace_all(set_of("new", 10));
  EXPECT_EQ(set_on_disk(dir.path()), (std::vector<std::string>{"new", "new", "new"}));
  // The second set is much shorter, so its size proves the old 1000-byte padding is gone.
  EXPECT_EQ(fs::file_size(dir.path() / "a_1.dat"), std::string("new:a_1.dat").size() + 10);
  EXPECT_TRUE(hidden_entries(dir.path()).empty());
}

TEST(DiskFolderSet, AWriteFailingInTheLastFileLeavesTheWholeOldSet) {
  test::TempDir dir;
  DiskFolder(dir.path()).replace_all(set_of("old"));
  std::size_t written = 0;
  DiskFolder folder(dir.path(), [&written](int fd, const char* data, unsigned long size) -> long {
    // Counting bytes: "new:a_linea.dat" plus 1000 dots is 1015 bytes and "new:a_1.sim" plus 1000
    // is 1011, 2026 in all; the third file's 1011 would pass 2500, so the failure comes while
    // writing a_1.dat.
    if (written + size > 2500) {  // part-way through the third file
      errno = ENOSPC;
      return -1;
    }
    written += size;
    return static_cast<long>(::write(fd, data, size));
  });
  const std::string message = replace_all_failure(folder, set_of("new"));
  EXPECT_NE(message.find("a_1.dat"), std::string::npos) << message;
  EXPECT_NE(message.find(std::strerror(ENOSPC)), std::string::npos) << message;
  // The failure in the last file leaves all three files old: none of the new files took the place
  // of an old one.
  EXPECT_EQ(set_on_disk(dir.path()), (std::vector<std::string>{"old", "old", "old"}));
  EXPECT_TRUE(hidden_entries(dir.path()).empty());
}

TEST(DiskFolderSet, ARenameFailingPartWayPutsTheOlderFilesBack) {
  for (int failing = 1; failing <= 3; ++failing) {
    SCOPED_TRACE("rename " + std::to_string(failing) + " fails");
    test::TempDir dir;
    DiskFolder(dir.path()).replace_all(set_of("old"));
    int renames = 0;
    // An empty write hook and a rename hook; the rename with the count given by failing fails with
    // EIO, the others rename normally.
    DiskFolder folder(dir.path(), {}, [&](const char* from, const char* to) {
      if (++renames == failing) {
        errno = EIO;
        return -1;
      }
      return std::rename(from, to);
    });
    const std::string message = replace_all_failure(folder, set_of("new"));
    // The message names the file whose rename failed, so renames follow the set's order: rename 1
    // is a_linea.dat and rename 3 is a_1.dat.
    EXPECT_NE(message.find(kSet[static_cast<std::size_t>(failing - 1)]), std::string::npos) << message;
    // Files already renamed in before the failure are put back, so the whole set is old again.
    EXPECT_EQ(set_on_disk(dir.path()), (std::vector<std::string>{"old", "old", "old"}));
    EXPECT_TRUE(hidden_entries(dir.path()).empty());
  }
}

// No old set here: when the third rename fails, the two files already in place had nothing before
// them and must be removed, leaving the folder empty.
TEST(DiskFolderSet, ARenameFailingRemovesTheFilesThatWereNew) {
  test::TempDir dir;
  int renames = 0;
  DiskFolder folder(dir.path(), {}, [&](const char* from, const char* to) {
    if (++renames == 3) {
      errno = EIO;
      return -1;
    }
    return std::rename(from, to);
  });
  EXPECT_NE(replace_all_failure(folder, set_of("new")), "");
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(DiskFolderSet, ASpecialFileInTheSetIsRefusedBeforeAnythingIsWritten) {
  test::TempDir dir;
  DiskFolder(dir.path()).replace_all(set_of("old"));
  ASSERT_EQ(::unlink((dir.path() / "a_1.dat").c_str()), 0);
  // A FIFO takes the place of the set's last file.
  ASSERT_EQ(::mkfifo((dir.path() / "a_1.dat").c_str(), 0644), 0);
  DiskFolder folder(dir.path());
  // The FIFO must be found before any file is written: the first two files still hold the old
  // bytes and no temporary exists.
  const std::string message = replace_all_failure(folder, set_of("new"));
  EXPECT_NE(message.find("a_1.dat"), std::string::npos) << message;
  EXPECT_NE(message.find("a FIFO"), std::string::npos) << message;
  EXPECT_EQ(read_file(dir.path() / "a_linea.dat").substr(0, 4), "old:");
  EXPECT_EQ(read_file(dir.path() / "a_1.sim").substr(0, 4), "old:");
  EXPECT_TRUE(fs::is_fifo(dir.path() / "a_1.dat"));
  EXPECT_TRUE(hidden_entries(dir.path()).empty());
}

TEST(MemoryFolderSet, AFailingSourceReplacesNothing) {
  MemoryFolder folder;
  folder.replace("a_1.sim", "old");
  std::vector<FileWrite> files = set_of("new");
  // The third file's source throws; replace_all must pass the failure on and change none of the
  // files.
  files[2].source = [](const ByteSink&) { throw PlatformFailure("cannot write 'a_1.dat': broken"); };
  EXPECT_THROW(folder.replace_all(files), PlatformFailure);
  EXPECT_EQ(folder.read("a_1.sim"), "old");
  // A file of the set that did not exist before is not created either.
  EXPECT_FALSE(folder.exists("a_linea.dat"));
}

// ---- The folder lock ---------------------------------------------------------------

TEST(FolderLock, HeldUntilItGoesAndNeitherFileNorFolderIsLeft) {
  test::TempDir dir;
  // busy is asked of the folder without holding the lock.
  EXPECT_FALSE(FolderLock::busy(dir.path()));
  {
    FolderLock lock(dir.path());
    EXPECT_TRUE(lock.held());
    EXPECT_TRUE(FolderLock::busy(dir.path()));
  }
  EXPECT_FALSE(FolderLock::busy(dir.path()));
  // Once released, the lock leaves no file or folder behind.
  EXPECT_TRUE(entries(dir.path()).empty());
}

TEST(FolderLock, ADiskFolderHoldsItForItsWritesAndWhileLocked) {
  test::TempDir dir;
  DiskFolder folder(dir.path());
  folder.replace("a.txt", "1");
  // A replace takes the lock only for its own length and releases it.
  EXPECT_FALSE(FolderLock::busy(dir.path()));  // a write takes it for its own length
  folder.lock();
  // Locking again while locked has no further effect.
  folder.lock();  // taking it twice is taking it once
  EXPECT_TRUE(FolderLock::busy(dir.path()));
  folder.replace("b.txt", "2");
  // A replace made while the folder is locked does not release the lock.
  EXPECT_TRUE(FolderLock::busy(dir.path()));
}

TEST(FolderLock, AMissingFolderIsNotLocked) {
  test::TempDir dir;
  // Locking a missing folder does not throw; the lock is just not held.
  FolderLock lock(dir.path() / "missing");
  EXPECT_FALSE(lock.held());
}

// ---- Temporaries of interrupted runs ------------------------------------------------

TEST(Temporaries, OnlyTheProgramsOwnPatternCounts) {
  struct Case {
    const char* name;
    bool temporary;
  };
  // The cases show the pattern: a leading dot, a non-empty name, ".scenario_builder-" and exactly
  // six letters or digits. Five or seven characters, a hyphen among them, no leading dot, or an
  // empty name all fail.
  for (const Case c :
       {Case{".a.dat.scenario_builder-Ab12Cd", true}, Case{".x.scenario_builder-000000", true},
        Case{".a.dat.scenario_builder-Ab12C", false}, Case{".a.dat.scenario_builder-Ab12Cde", false},
        Case{".a.dat.scenario_builder-Ab-2Cd", false}, Case{"a.dat.scenario_builder-Ab12Cd", false},
        Case{".scenario_builder-Ab12Cd", false}, Case{"..scenario_builder-Ab12Cd", false}, Case{".a.dat.XXXXXX", false}, Case{".a.dat.other-Ab12Cd", false}}) {
    EXPECT_EQ(is_temporary_name(c.name), c.temporary) << c.name;
  }
}

TEST(Temporaries, ALockedFolderLosesStaleTemporariesOfOurPatternOnly) {
  test::TempDir dir;
  const std::vector<std::string> stale = {".a.dat.scenario_builder-Ab12Cd", ".b.sim.scenario_builder-zz99ZZ"};
  const std::vector<std::string> kept = {".a.dat.scenario_builder-Ab12C", ".a.dat.other-Ab12Cd",
                                         "a.dat.scenario_builder-Ab12Cd", ".keep"};
  for (const auto& name : stale) write_file(dir.path() / name, std::string(1000, 't'));
  for (const auto& name : kept) write_file(dir.path() / name, "mine");
  // Named like a temporary but a folder, so the sweep must leave it.
  fs::create_directory(dir.path() / ".d.scenario_builder-Dir123");  // not a file: kept
  // Locking the folder sweeps away the temporaries left by interrupted runs.
  DiskFolder(dir.path()).lock();
  // Only regular files named after the pattern are removed; the near misses in kept stay with
  // their bytes.
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
  for (const auto& name : kept) EXPECT_EQ(read_file(dir.path() / name), "mine") << name;
  EXPECT_TRUE(fs::is_directory(dir.path() / ".d.scenario_builder-Dir123"));
}

// A link named like a temporary is nobody's temporary: the sweep leaves it,
// whether it points to a file, a folder or nowhere, and what it points to.
TEST(Temporaries, TheSweepLeavesLinksNamedLikeTemporaries) {
  test::TempDir dir;
  write_file(dir.path() / "target.dat", "kept");
  fs::create_directory(dir.path() / "folder");
  const std::vector<std::pair<std::string, std::string>> links = {
      {".a.dat.scenario_builder-Lnk001", "target.dat"},
      {".b.dat.scenario_builder-Lnk002", "folder"},
      {".c.dat.scenario_builder-Lnk003", "missing.dat"}};
  // Relative links: to a file, to a folder, and to a name that does not exist.
  for (const auto& [name, target] : links) fs::create_symlink(target, dir.path() / name);
  write_file(dir.path() / ".d.dat.scenario_builder-Stale1", "stale");
  DiskFolder(dir.path()).lock();
  for (const auto& [name, target] : links) {
    // symlink_status looks at the link itself, so the check holds even for the link that points
    // nowhere.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / name))) << name;
    EXPECT_EQ(fs::read_symlink(dir.path() / name), target) << name;
  }
  EXPECT_EQ(read_file(dir.path() / "target.dat"), "kept");
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
  // The stale regular file is gone, which proves the sweep ran and only the links were left.
  EXPECT_FALSE(fs::exists(dir.path() / ".d.dat.scenario_builder-Stale1"));  // the sweep did run
}

TEST(Temporaries, TheTemporaryOfAReplacementFollowsThePattern) {
  test::TempDir dir;
  std::vector<std::string> seen;
  // An empty write hook; the rename hook records the name of each file renamed, then renames it.
  DiskFolder folder(dir.path(), {}, [&](const char* from, const char* to) {
    seen.push_back(fs::path(from).filename().string());
    return std::rename(from, to);
  });
  folder.replace("Prova_42.dat", "bytes");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(is_temporary_name(seen[0])) << seen[0];
  // The temporary's name begins with a dot, the target's name and a dot.
  EXPECT_EQ(seen[0].rfind(".Prova_42.dat.", 0), 0u) << seen[0];
}

/// Runs `body` in a child process and returns how it ended (from waitpid).
template <typename Body>
int in_child(Body body) {
  // The child runs body and leaves through _exit(0), skipping exit handlers and the test runner's
  // state copied into it; the parent waits and returns the raw status for the WIF macros.
  const pid_t child = ::fork();
  if (child == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(Temporaries, AnInterruptingSignalRemovesThemAndEndsTheRunByThatSignal) {
  // The three signals that end a run; each is tried in a child of its own.
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    test::TempDir dir;
    const fs::path temporary = dir.path() / ".a.dat.scenario_builder-Ab12Cd";
    const fs::path other = dir.path() / "a.dat";
    // The child writes a temporary and a finished file, registers only the temporary, installs the
    // handlers and raises the signal.
    const int status = in_child([&] {
      write_file(temporary, "half written");
      write_file(other, "finished");
      remember_temporary(temporary.string());
      remove_temporaries_on_signals();
      ::raise(signal_number);
      ::_exit(99);  // not reached
    });
    // The child must end by the signal itself, not by an exit code, and by the same signal that
    // was raised.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;  // the shell shows 128 + the signal
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_FALSE(fs::exists(temporary));
    // The file that was not registered is left as it was.
    EXPECT_EQ(read_file(other), "finished");
  }
}

// forget_temporary drops a path from the list, as after its rename into place, so the handler must
// leave that file.
TEST(Temporaries, AForgottenTemporaryIsLeftAlone) {
  test::TempDir dir;
  const fs::path renamed = dir.path() / "a.dat";
  const int status = in_child([&] {
    write_file(renamed, "in place");
    remember_temporary(renamed.string());
    forget_temporary(renamed.string());
    remove_temporaries_on_signals();
    ::raise(SIGTERM);
  });
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read_file(renamed), "in place");
}

TEST(Temporaries, HeldSignalsWaitUntilTheRenamesAreDone) {
  test::TempDir dir;
  const fs::path marker = dir.path() / "after_the_signal";
  const int status = in_child([&] {
    remove_temporaries_on_signals();
    {
      // While held is in scope, the signal raised inside it waits.
      const SignalsHeld held;
      ::raise(SIGTERM);
      // Written after the raise, so the file proves the process ran on while the signal was held.
      write_file(marker, "still running");
    }
    ::_exit(99);  // not reached: the held signal acts on release
  });
  // The held signal ends the child as soon as held goes out of scope.
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(read_file(marker), "still running");
}

TEST(Temporaries, ASignalTakenByAnotherThreadLetsTheSetUnderWayEnd) {
  // A folder run renames a set on one thread while the signal may arrive on
  // another: the set must still end whole before the temporaries go.
  test::TempDir dir;
  const fs::path temporary = dir.path() / ".a.dat.scenario_builder-Ab12Cd";
  const fs::path target = dir.path() / "a.dat";
  const fs::path stray = dir.path() / ".b.dat.scenario_builder-Ef34Gh";
  const int status = in_child([&] {
    write_file(temporary, "new bytes");
    write_file(stray, "never renamed");
    remember_temporary(temporary.string());
    remember_temporary(stray.string());
    remove_temporaries_on_signals();
    // Set once the renaming thread holds signals; the main thread raises only after that, so the
    // signal arrives while the set is under way.
    std::atomic<bool> holding{false};
    std::thread renaming([&] {
      const SignalsHeld held;
      holding = true;
      // The rename starts only once the signal is being handled, on the other
      // thread, and a while later: a handler that did not wait has by then
      // removed the temporary (and a right one waits as long as it takes).
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!run_is_ending() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
      // Waits up to 200 ms, or until the temporary vanishes. If the handler had removed it, the
      // rename would fail and a.dat would be missing.
      const auto a_while = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
      while (fs::exists(temporary) && std::chrono::steady_clock::now() < a_while) std::this_thread::yield();
      // The temporary is forgotten once renamed, so the handler must not remove a.dat, which now
      // holds the new bytes.
      if (std::rename(temporary.c_str(), target.c_str()) == 0) forget_temporary(temporary.string());
    });
    while (!holding) std::this_thread::yield();
    ::raise(SIGTERM);  // taken here, not by the renaming thread
    // The process ends by the signal once the renaming thread has finished; _exit(99) after the
    // join is not reached.
    renaming.join();
    ::_exit(99);  // not reached
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  // The renamed file survives with the new bytes, the renamed temporary is gone from its old name,
  // and the stray temporary, never renamed, is removed.
  EXPECT_EQ(read_file(target), "new bytes");
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_FALSE(fs::exists(stray));
}

TEST(Temporaries, AnIgnoredSignalStaysIgnored) {
  const int status = in_child([] {
    ::signal(SIGHUP, SIG_IGN);
    // The handlers are installed after SIGHUP was set to be ignored; it must stay ignored.
    remove_temporaries_on_signals();
    ::raise(SIGHUP);
    ::_exit(7);
  });
  // Exiting with 7 shows the raised signal had no effect on the child.
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// ---- Inputs ------------------------------------------------------------------------

std::string read_failure(const fs::path& path, std::size_t largest = 1000) {
  try {
    // The third argument is the kind's name quoted in the size message.
    read_regular_file(path, largest, "the largest test file");
  } catch (const PlatformFailure& failure) {
    return failure.what();
  }
  return "";
}

TEST(InputFile, OnlyARegularFileIsReadAndTheMessageSaysWhatItIs) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0644), 0);  // no writer: must not wait for one
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink("folder", dir.path() / "link");
  struct Case {
    fs::path path;
    const char* says;
  };
  // Each message has the form "cannot read '<path>': <reason>". The link to a folder is followed
  // and reported as a directory.
  const Case cases[] = {
      {dir.path() / "missing.txt", "No such file or directory"},
      {dir.path() / "folder", "is a directory"},
      {dir.path() / "link", "is a directory"},
      {dir.path() / "fifo", "is not a regular file (a FIFO)"},
      {"/dev/zero", "is not a regular file (a character device)"},
  };
  for (const Case& c : cases) {
    const std::string message = read_failure(c.path);
    EXPECT_EQ(message, "cannot read '" + c.path.string() + "': " + c.says);
  }
}

TEST(InputFile, AFileLargerThanItsKindAllowsIsRefusedUnread) {
  test::TempDir dir;
  const fs::path big = dir.path() / "big.dat";
  write_file(big, "");
  // The file is sparse: 1 << 40 is 1099511627776 bytes, the figure the message quotes, so the size
  // must be checked before anything is read.
  fs::resize_file(big, std::uintmax_t{1} << 40);  // a terabyte, sparse: reading it would never end
  EXPECT_EQ(read_failure(big), "cannot read '" + big.string() +
                                   "': holds 1099511627776 bytes, more than the 1000 bytes of the largest "
                                   "test file");
  write_file(big, std::string(1000, 'b'));
  // Exactly 1000 bytes is within the limit; 1001 is refused.
  EXPECT_EQ(read_regular_file(big, 1000), std::string(1000, 'b'));
  write_file(big, std::string(1001, 'b'));
  EXPECT_NE(read_failure(big), "");
}

TEST(InputFile, SameFileByInodeOrByPath) {
  test::TempDir dir;
  write_file(dir.path() / "a.txt", "a");
  write_file(dir.path() / "b.txt", "a");
  fs::create_hard_link(dir.path() / "a.txt", dir.path() / "hard.txt");
  fs::create_symlink("a.txt", dir.path() / "soft.txt");
  fs::create_directory(dir.path() / "sub");
  // A hard link is the same file by inode, a symbolic link once followed, and a path through
  // "sub/.." once normalized.
  EXPECT_TRUE(same_file(dir.path() / "a.txt", dir.path() / "hard.txt"));
  EXPECT_TRUE(same_file(dir.path() / "a.txt", dir.path() / "soft.txt"));
  EXPECT_TRUE(same_file(dir.path() / "a.txt", dir.path() / "sub" / ".." / "a.txt"));
  EXPECT_FALSE(same_file(dir.path() / "a.txt", dir.path() / "b.txt"));
  // Neither file exists, so the two paths are compared by what they name: "sub/../new.txt" is the
  // same as "new.txt", and "other.txt" is not.
  EXPECT_TRUE(same_file(dir.path() / "new.txt", dir.path() / "sub" / ".." / "new.txt"));
  EXPECT_FALSE(same_file(dir.path() / "new.txt", dir.path() / "other.txt"));
}

}  // namespace
}  // namespace sb
