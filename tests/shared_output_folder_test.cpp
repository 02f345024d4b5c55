// The output folder the threads of a folder run share: a file whose bytes
// this run already put in place is not written again, anything else is, and
// each set still arrives whole.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "driver/shared_output_folder.h"
#include "platform/folder.h"

namespace sb {
namespace {

/// A folder in memory that counts the times each file is written; like a
/// folder on disk, it takes writes from several threads at once.
class CountingFolder : public MemoryFolder {
 public:
  std::map<std::string, int> writes;
  bool exists(const std::string& name) const override {
    const std::lock_guard<std::mutex> lock(mutex_);
    return MemoryFolder::exists(name);
  }
  void replace_all(const std::vector<FileWrite>& files) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const FileWrite& f : files) ++writes[f.name];
    MemoryFolder::replace_all(files);
  }

 private:
  mutable std::mutex mutex_;
};

/// A folder whose writes wait, up to `patience`, for a second write to be
/// under way at the same time, and which notes the most writes it saw at once.
class MeetingFolder : public CountingFolder {
 public:
  explicit MeetingFolder(std::chrono::milliseconds patience) : patience(patience) {}
  std::chrono::milliseconds patience;
  int most_at_once = 0;
  void replace_all(const std::vector<FileWrite>& files) override {
    {
      std::unique_lock<std::mutex> lock(meeting_);
      most_at_once = std::max(most_at_once, ++inside_);
      met_.notify_all();
      met_.wait_for(lock, patience, [this] { return most_at_once >= 2; });
    }
    CountingFolder::replace_all(files);
    const std::lock_guard<std::mutex> lock(meeting_);
    --inside_;
  }

 private:
  std::mutex meeting_;
  std::condition_variable met_;
  int inside_ = 0;
};

std::vector<FileWrite> set_of(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<FileWrite> set;
  for (const auto& [name, bytes] : files) {
    set.push_back({name, [bytes = bytes](const ByteSink& sink) {
                     sink(std::string_view(bytes).substr(0, bytes.size() / 2));
                     sink(std::string_view(bytes).substr(bytes.size() / 2));
                   }});
  }
  return set;
}

TEST(SharedOutputFolder, TheLineImageOfManyTrainsIsWrittenOnceTheirOwnFilesEach) {
  CountingFolder disk;
  SharedOutputFolder shared(disk);
  const std::string image(100000, 'L');
  for (int train = 1; train <= 20; ++train) {
    const std::string n = std::to_string(train);
    shared.replace_all(set_of({{"A_linea.dat", image}, {"A_" + n + ".sim", "profile " + n}, {"A_" + n + ".dat", n}}));
  }
  EXPECT_EQ(disk.writes["A_linea.dat"], 1);
  for (int train = 1; train <= 20; ++train) {
    const std::string n = std::to_string(train);
    EXPECT_EQ(disk.writes["A_" + n + ".sim"], 1) << n;
    EXPECT_EQ(disk.read("A_" + n + ".sim"), "profile " + n);
  }
  EXPECT_EQ(disk.read("A_linea.dat"), image);
}

TEST(SharedOutputFolder, ChangedTakenAwayOrForgottenFilesAreWrittenAgain) {
  CountingFolder disk;
  SharedOutputFolder shared(disk);
  shared.replace_all(set_of({{"A_linea.dat", "one"}}));
  shared.replace_all(set_of({{"A_linea.dat", "two"}}));  // other bytes
  EXPECT_EQ(disk.read("A_linea.dat"), "two");
  disk.remove("A_linea.dat");  // taken away meanwhile
  shared.replace_all(set_of({{"A_linea.dat", "two"}}));
  EXPECT_EQ(disk.read("A_linea.dat"), "two");
  EXPECT_EQ(disk.writes["A_linea.dat"], 3);
  // Many other files later, the first one is no longer remembered: written
  // again, never skipped on a guess.
  for (int i = 0; i < 10; ++i) shared.replace_all(set_of({{"B_" + std::to_string(i) + ".dat", "x"}}));
  shared.replace_all(set_of({{"A_linea.dat", "two"}}));
  EXPECT_EQ(disk.writes["A_linea.dat"], 4);
}

TEST(SharedOutputFolder, BytesThatOnlyBeginOrEndAlikeAreWritten) {
  CountingFolder disk;
  SharedOutputFolder shared(disk);
  const std::vector<std::string> versions = {"abcdef", "abcdefgh", "abcd", "xbcd", "abcx", "abcx"};
  for (const std::string& bytes : versions) {
    shared.replace_all(set_of({{"A_linea.dat", bytes}}));
    EXPECT_EQ(disk.read("A_linea.dat"), bytes);
  }
  EXPECT_EQ(disk.writes["A_linea.dat"], 5);  // the last one alone was already there
}

TEST(SharedOutputFolder, ThreadsWritingTheSameLineLeaveEveryFileComplete) {
  CountingFolder disk;
  SharedOutputFolder shared(disk);
  const std::string image(50000, 'L');
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 25; ++k) {
        const std::string n = std::to_string(t * 100 + k);
        shared.replace_all(set_of({{"A_linea.dat", image}, {"A_" + n + ".dat", n}}));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(disk.writes["A_linea.dat"], 1);
  EXPECT_EQ(disk.read("A_linea.dat"), image);
  EXPECT_EQ(disk.files().size(), 101u);
}

TEST(SharedOutputFolder, TwoTrainsOwnFilesAreWrittenSideBySide) {
  MeetingFolder disk(std::chrono::seconds(10));  // met at once when right; the deadline only ends a failure
  SharedOutputFolder shared(disk);
  std::thread other([&] { shared.replace_all(set_of({{"A_1.sim", "one"}, {"A_1.dat", "1"}})); });
  shared.replace_all(set_of({{"A_2.sim", "two"}, {"A_2.dat", "2"}}));
  other.join();
  EXPECT_EQ(disk.most_at_once, 2) << "each waited for the other's write to end";
  EXPECT_EQ(disk.read("A_1.sim"), "one");
  EXPECT_EQ(disk.read("A_2.sim"), "two");
}

TEST(SharedOutputFolder, TrainsOfOneLineKeepItsImageAndWriteTheirOwnFilesSideBySide) {
  MeetingFolder disk(std::chrono::milliseconds(0));
  SharedOutputFolder shared(disk);
  const std::string image(20000, 'L');
  shared.replace_all(set_of({{"A_linea.dat", image}, {"A_0.dat", "0"}}));
  disk.most_at_once = 0;
  disk.patience = std::chrono::seconds(10);  // met at once when right; the deadline only ends a failure
  std::thread other([&] { shared.replace_all(set_of({{"A_linea.dat", image}, {"A_1.dat", "1"}})); });
  shared.replace_all(set_of({{"A_linea.dat", image}, {"A_2.dat", "2"}}));
  other.join();
  EXPECT_EQ(disk.most_at_once, 2) << "each waited for the other's write to end";
  EXPECT_EQ(disk.writes["A_linea.dat"], 1);
  EXPECT_EQ(disk.read("A_2.dat"), "2");
}

TEST(SharedOutputFolder, AFileIsNeverWrittenByTwoThreadsAtOnce) {
  // The first write waits a while for a second that must not come.
  MeetingFolder disk(std::chrono::milliseconds(300));
  SharedOutputFolder shared(disk);
  const std::string image(20000, 'L');
  std::thread other([&] { shared.replace_all(set_of({{"A_linea.dat", image}, {"A_1.dat", "1"}})); });
  shared.replace_all(set_of({{"A_linea.dat", image}, {"A_2.dat", "2"}}));
  other.join();
  EXPECT_EQ(disk.most_at_once, 1);
  EXPECT_EQ(disk.writes["A_linea.dat"], 1);
  EXPECT_EQ(disk.files().size(), 3u);
}

}  // namespace
}  // namespace sb
