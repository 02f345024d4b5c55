// The three binary scenario files: byte layout of the grid, the header and
// the track, the order they are written in, and the files of the embedded build.

#include "format/binary_files.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "model/model.h"
#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "platform/folder_lock.h"
#include "platform/output_file.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using Bytes = std::vector<unsigned>;

/// The bytes of `data` from `offset`, `count` of them, as numbers.
Bytes bytes_at(const std::string& data, std::size_t offset, std::size_t count) {
  Bytes out;
  // Stops at the end of data, so a field read past the end comes back short and fails the
  // comparison instead of reading out of range.
  for (std::size_t i = 0; i < count && offset + i < data.size(); ++i) {
    out.push_back(static_cast<unsigned char>(data[offset + i]));
  }
  return out;
}

unsigned u16_at(const std::string& data, std::size_t offset) {
  const Bytes b = bytes_at(data, offset, 2);
  // When fewer than two bytes remain it returns 0xFFFFFFFF, which no 16-bit field can equal.
  return b.size() == 2 ? b[0] | (b[1] << 8) : 0xFFFFFFFFu;
}

std::int32_t i32_at(const std::string& data, std::size_t offset) {
  const Bytes b = bytes_at(data, offset, 4);
  if (b.size() != 4) return -1;
  // Bytes combine little-endian and the cast yields the signed value, so 00 00 00 80 gives
  // INT32_MIN. The function returns -1 when fewer than four bytes remain.
  return static_cast<std::int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24));
}

// ---- Profile file ------------------------------------------------------------

TEST(ProfileFile, EmptyEntriesAre2958ZeroBytes) {
  // 87 empty entries of 34 bytes each make 2958; each entry grows only by its text bytes.
  const std::string bytes = encode_profile(std::array<HeaderEntry, kHeaderEntries>{});
  ASSERT_EQ(bytes.size(), 2958u);
  EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);
}

TEST(ProfileFile, EntryFieldsAtTheirOffsetsLittleEndian) {
  std::array<HeaderEntry, kHeaderEntries> header{};
  HeaderEntry& e = header[85];
  e.byte1 = 0xAB;
  e.number1 = -2;
  e.number2 = 0x12345678;
  e.number3 = INT32_MIN;
  e.byte2 = 0xCD;
  e.text = "Firenze_Bologna";
  e.word1 = 610;
  e.word2 = -1;
  e.word3 = 0x0102;
  e.word4 = 32767;
  e.word5 = -32768;
  e.byte3 = 1;
  e.byte4 = 2;
  e.byte5 = 3;
  e.byte6 = 0xFF;
  e.number4 = 35148;
  header[86].text = "1536";

  const std::string bytes = encode_profile(header);
  // Entry 85's 15 text bytes and entry 86's 4 come on top of the 2958 bytes of fixed fields.
  ASSERT_EQ(bytes.size(), 2958u + 15 + 4);
  const std::size_t at = 85 * 34;  // entries 0 to 84 are 34 bytes each
  // Entries 0 to 84 are all zero, so the first nonzero byte is entry 85's byte field at 85 × 34 =
  // 2890.
  EXPECT_EQ(bytes.find_first_not_of('\0'), at);
  // 34 fixed bytes plus 15 of text make 49. Word 1 is 610 = 0x0262 and number 4 is 35148 = 0x894C,
  // each written low byte first.
  const Bytes expected = {
      0xAB,                                                                                       // byte field 1
      0xFE, 0xFF, 0xFF, 0xFF,                                                                     // number 1
      0x78, 0x56, 0x34, 0x12,                                                                     // number 2
      0x00, 0x00, 0x00, 0x80,                                                                     // number 3
      0xCD,                                                                                       // byte field 2
      0x0F, 0x00,                                                                                 // text length
      'F',  'i',  'r',  'e',  'n', 'z', 'e', '_', 'B', 'o', 'l', 'o', 'g', 'n', 'a', 0x62, 0x02,  // word 1
      0xFF, 0xFF,                                                                                 // word 2
      0x02, 0x01,                                                                                 // word 3
      0xFF, 0x7F,                                                                                 // word 4
      0x00, 0x80,                                                                                 // word 5
      0x01, 0x02, 0x03, 0xFF,                                                                     // byte fields 3 to 6
      0x4C, 0x89, 0x00, 0x00,                                                                     // number 4
  };
  ASSERT_EQ(expected.size(), 49u);
  EXPECT_EQ(bytes_at(bytes, at, 49), expected);
  // Entry 86: 38 bytes, only its text and length set.
  const std::size_t next = at + 49;
  // The text length sits at byte 14 of each entry and the text starts at byte 16.
  EXPECT_EQ(u16_at(bytes, next + 14), 4u);
  EXPECT_EQ(bytes.substr(next + 16, 4), "1536");
  EXPECT_EQ(bytes.size() - next, 38u);
  // After entry 86's text, at next + 20, only zero bytes remain to the end.
  EXPECT_EQ(bytes.find_first_not_of('\0', next + 20), std::string::npos);
}

TEST(ProfileFile, TextBytesAreWrittenAsTheyAre) {
  std::array<HeaderEntry, kHeaderEntries> header{};
  // The length counts the embedded NUL and the high bytes, so all 7 bytes are written and nothing
  // stops at a terminator.
  header[80].text = std::string("CIT\xC0 \x80\0", 7);
  const std::string bytes = encode_profile(header);
  ASSERT_EQ(bytes.size(), 2958u + 7);
  EXPECT_EQ(u16_at(bytes, 80 * 34 + 14), 7u);
  EXPECT_EQ(bytes.substr(80 * 34 + 16, 7), header[80].text);
}

TEST(ProfileFile, LengthFieldKeepsTheLow16BitsOfALongText) {
  std::array<HeaderEntry, kHeaderEntries> header{};
  header[1].text = std::string(70000, 'x');
  header[1].word1 = 7;
  const std::string bytes = encode_profile(header);
  ASSERT_EQ(bytes.size(), 2958u + 70000);
  // 70000 − 65536 = 4464 is stored as the length, yet all 70000 text bytes are written, so word 1
  // lands after the whole text.
  EXPECT_EQ(u16_at(bytes, 34 + 14), 70000u - 65536u);
  EXPECT_EQ(u16_at(bytes, 34 + 16 + 70000), 7u);  // word 1 after the whole text
}

// ---- Track file --------------------------------------------------------------

TEST(TrackFile, FifteenBytesPerCellFieldsAtTheirOffsets) {
  std::vector<TrackCell> track(5);  // U = 4
  TrackCell& c = track[3];
  c.type = kSignal;
  c.word1 = 5121;
  c.word2 = -2;
  c.word3 = 0x0304;
  c.word4 = -32768;
  c.signal_time = 230;
  c.approach_mark = 61;
  c.mountain_kind = 2;
  c.speed_limit = 24;
  c.gradient = 255;
  c.adhesion = 100;

  const std::string bytes = encode_track(track);
  ASSERT_EQ(bytes.size(), 15u * 5);
  // The type byte comes first, then four 16-bit words low byte first (5121 = 0x1401), then six
  // single bytes in field order. Cell 3 therefore starts at 3 × 15 = 45.
  const Bytes expected = {0x01, 0x01, 0x14, 0xFE, 0xFF, 0x04, 0x03, 0x00, 0x80, 230, 61, 2, 24, 255, 100};
  EXPECT_EQ(bytes_at(bytes, 45, 15), expected);
  EXPECT_EQ(bytes.find_first_not_of('\0'), 45u);
  EXPECT_EQ(bytes.find_first_not_of('\0', 60), std::string::npos);
}

TEST(TrackFile, SizeFollowsTheCellCount) {
  // The counts include 341 and 2081, the track lengths of small_model and of the embedded build.
  for (std::size_t cells : {1u, 2u, 341u, 2081u}) {
    EXPECT_EQ(encode_track(std::vector<TrackCell>(cells)).size(), 15 * cells) << cells;
  }
}

// ---- Line image file ---------------------------------------------------------

GridValue whole(double v) { return {ValueKind::kWhole, v}; }
GridValue real(double v) { return {ValueKind::kReal, v}; }

/// A grid of points 0 to T filled the way the route plan fills it.
Grid route_plan_grid(int t) {
  Grid g;
  // Points 0 and 1 are whole, points 2 to t − 2 are real and the last two stay empty, which needs
  // t of at least 3.
  g.x.assign(static_cast<std::size_t>(t) + 1, GridValue{});
  g.y.assign(static_cast<std::size_t>(t) + 1, GridValue{});
  g.x.set(0, whole(0));
  g.x.set(1, whole(0));
  g.y.set(0, whole(0));
  g.y.set(1, whole(1));
  for (int m = 2; m <= t - 2; ++m) {
    g.x.set(static_cast<std::size_t>(m), real(0.1));
    g.y.set(static_cast<std::size_t>(m), real(1.0));
  }
  return g;
}

TEST(LineImageFile, RoutePlanGridIs20TMinus36Bytes) {
  const int t = 10;
  Grid grid = route_plan_grid(t);
  grid.x.set(3, real(-2.5));
  grid.y.set(4, real(-0.0));
  const std::string bytes = encode_line_image(grid);
  // Per axis: 2 × 4 + 10 × (t − 3) + 2 × 2 = 10t − 18 bytes. For t = 10 that is 82 bytes per axis
  // and 164 in all, which is 20 × 10 − 36.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(20 * t - 36));

  const Bytes whole_zero = {2, 0, 0, 0};
  EXPECT_EQ(bytes_at(bytes, 0, 4), whole_zero);
  EXPECT_EQ(bytes_at(bytes, 4, 4), whole_zero);
  // The y values begin at 10t − 18, right after every x. y0 is whole 0 there, y1 is whole 1 at 10t
  // − 14, and the y reals start at 10t − 10.
  EXPECT_EQ(bytes_at(bytes, 10 * t - 18, 4), whole_zero);
  EXPECT_EQ(bytes_at(bytes, 10 * t - 14, 4), (Bytes{2, 0, 1, 0}));
  for (int m = 2; m <= t - 2; ++m) {
    EXPECT_EQ(u16_at(bytes, 8 + 10 * (m - 2)), 5u) << "x of point " << m;
    EXPECT_EQ(u16_at(bytes, 10 * t - 10 + 10 * (m - 2)), 5u) << "y of point " << m;
  }
  // The two empty x values end the x half, at 10t − 22 and 10t − 20, and the two empty y values
  // end the file.
  for (int offset : {10 * t - 22, 10 * t - 20, 20 * t - 40, 20 * t - 38}) {
    EXPECT_EQ(u16_at(bytes, offset), 0u) << offset;
  }
  // Doubles bit-exact, little-endian.
  const Bytes point_one = {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F};
  const Bytes minus_two_and_a_half = {0, 0, 0, 0, 0, 0, 0x04, 0xC0};
  const Bytes one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  const Bytes minus_zero = {0, 0, 0, 0, 0, 0, 0, 0x80};
  // A real's 8 bytes follow its 2-byte tag, hence the +2.
  EXPECT_EQ(bytes_at(bytes, 8 + 2, 8), point_one);                  // x of point 2
  EXPECT_EQ(bytes_at(bytes, 8 + 10 + 2, 8), minus_two_and_a_half);  // x of point 3
  EXPECT_EQ(bytes_at(bytes, 10 * t - 10 + 2, 8), one);              // y of point 2
  EXPECT_EQ(bytes_at(bytes, 10 * t - 10 + 20 + 2, 8), minus_zero);  // y of point 4
}

TEST(LineImageFile, EmptyGridIsTwoBytesPerValue) {
  Grid grid;
  grid.x.assign(11, GridValue{});
  grid.y.assign(11, GridValue{});
  const std::string bytes = encode_line_image(grid);
  // 11 points × 2 axes × 2 bytes per empty value = 44.
  ASSERT_EQ(bytes.size(), 2u * 2 * 11);
  EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);
}

TEST(LineImageFile, AllXValuesComeBeforeAllYValues) {
  Grid grid;
  grid.x = {whole(-3), GridValue{}, real(2.0)};
  grid.y = {GridValue{}, whole(7), GridValue{}};
  const std::string bytes = encode_line_image(grid);
  const Bytes expected = {2, 0, 0xFD, 0xFF,                       // x0: whole -3
                          0, 0,                                   // x1: empty
                          5, 0, 0,    0,    0, 0, 0, 0, 0, 0x40,  // x2: 2.0
                          0, 0,                                   // y0: empty
                          2, 0, 7,    0,                          // y1: whole 7
                          0, 0};                                  // y2: empty
  EXPECT_EQ(bytes_at(bytes, 0, bytes.size()), expected);
}

// ---- Writing the files -------------------------------------------------------

ScenarioModel small_model(std::int32_t compile_flag) {
  ScenarioModel m;
  m.identity = {"Prova", "42"};
  m.compile_flag = compile_flag;
  // 341 cells with track_upper one less than the count. The route-plan grid of 17000 has 17001
  // points and a line image of 20 × 17000 − 36 bytes.
  m.track.assign(341, TrackCell{});
  m.track_upper = 340;
  m.route_length = 17000;
  m.grid = route_plan_grid(17000);
  return m;
}

TEST(WriteBinaryFiles, LineImageThenProfileThenTrack) {
  const ScenarioModel m = small_model(1);
  MemoryFolder folder;
  write_binary_files(m, folder);
  // Besides the order, each size matches its layout: the formula for the image, 2958 for the empty
  // header and 15 × 341 for the track.
  EXPECT_EQ(folder.write_order(), (std::vector<std::string>{"Prova_linea.dat", "Prova_42.sim", "Prova_42.dat"}));
  EXPECT_EQ(folder.read("Prova_linea.dat")->size(), 20u * 17000 - 36);
  EXPECT_EQ(folder.read("Prova_42.sim")->size(), 2958u);
  EXPECT_EQ(folder.read("Prova_42.dat")->size(), 15u * 341);
}

TEST(WriteBinaryFiles, WithoutCompileFlagAnExistingLineImageIsLeftAlone) {
  const ScenarioModel m = small_model(0);
  MemoryFolder folder;
  folder.replace("Prova_linea.dat", "older line image");
  write_binary_files(m, folder);
  // With compile flag 0 the older content survives, yet the name still appears first in
  // write_order and no extra file is created.
  EXPECT_EQ(folder.read("Prova_linea.dat"), "older line image");
  EXPECT_EQ(folder.write_order(), (std::vector<std::string>{"Prova_linea.dat", "Prova_42.sim", "Prova_42.dat"}));
  EXPECT_EQ(folder.files().size(), 3u);
  EXPECT_EQ(folder.read("Prova_42.dat")->size(), 15u * 341);
}

TEST(WriteBinaryFiles, WithoutCompileFlagOnDiskTheLineImageKeepsItsBytes) {
  test::TempDir dir;
  DiskFolder folder(dir.path());
  folder.replace("Prova_linea.dat", std::string("\x01\x02\x03", 3));
  write_binary_files(small_model(0), folder);
  EXPECT_EQ(folder.read("Prova_linea.dat"), std::string("\x01\x02\x03", 3));
  EXPECT_EQ(folder.read("Prova_42.sim")->size(), 2958u);
  EXPECT_EQ(folder.read("Prova_42.dat")->size(), 15u * 341);
}

TEST(WriteBinaryFiles, OnDiskAFailureBeforeTheLastRenameLeavesTheWholeOlderSet) {
  const std::vector<std::string> names = {"Prova_linea.dat", "Prova_42.sim", "Prova_42.dat"};
  // A disk that fills up during the track, and a rename of the track that fails.
  const std::size_t image_and_profile = 20u * 17000 - 36 + 2958;
  for (const bool failing_rename : {false, true}) {
    SCOPED_TRACE(failing_rename ? "rename" : "write");
    test::TempDir dir;
    for (const auto& name : names) DiskFolder(dir.path()).replace(name, "older build");
    std::size_t written = 0;
    int renames = 0;
    DiskFolder folder(
        dir.path(),
        [&](int fd, const char* data, unsigned long size) -> long {
          if (!failing_rename && written + size > image_and_profile) {
            errno = ENOSPC;
            return -1;
          }
          written += size;
          return static_cast<long>(::write(fd, data, size));
        },
        [&](const char* from, const char* to) {
          // The third rename is the track's, after the image and the profile were already renamed;
          // it fails with EIO.
          if (failing_rename && ++renames == 3) {
            errno = EIO;
            return -1;
          }
          return system_rename(from, to);
        });
    EXPECT_THROW(write_binary_files(small_model(1), folder), PlatformFailure);
    // All three names still hold the older content, even when two renames have already succeeded.
    // No name starting with a dot is left behind in either failure.
    for (const auto& name : names) EXPECT_EQ(folder.read(name), "older build") << name;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      if (entry.path().filename() == kLockFileName) continue;  // Windows' lock file stays by design
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
  }
}

TEST(WriteBinaryFiles, LongerOlderFilesAreReplacedWhole) {
  MemoryFolder folder;
  // The older files are far longer than the new ones, so any leftover tail bytes would make the
  // equality fail.
  folder.replace("Prova_42.dat", std::string(100000, '\x7F'));
  folder.replace("Prova_42.sim", std::string(100000, '\x7F'));
  write_binary_files(small_model(0), folder);
  EXPECT_EQ(folder.read("Prova_42.dat"), std::string(15 * 341, '\0'));
  EXPECT_EQ(folder.read("Prova_42.sim"), std::string(2958, '\0'));
}

// ---- The embedded build ------------------------------------------------------

class EmbeddedBinaryFiles : public ::testing::Test {
 protected:
  // Compiles once for the whole suite. The static members keep the result for every TEST_F, and
  // error_code_ stays -1 unless setup assigns it.
  static void SetUpTestSuite() {
    const std::string line = test::embedded_line_text();
    const std::string train = test::embedded_train_text();
    auto built = test::compile(line.c_str(), train.c_str(), 1, embedded_identity());
    error_code_ = built.model.error_code;
    files_ = built.folder.files();
  }
  static std::string file(const std::string& name) {
    auto it = files_.find(name);
    // A missing file yields "", so size and byte checks fail instead of dereferencing end().
    return it == files_.end() ? std::string() : it->second;
  }
  static inline std::map<std::string, std::string> files_;
  static inline std::int32_t error_code_ = -1;
};

TEST_F(EmbeddedBinaryFiles, OnlyTheThreeBinaryFilesRemain) {
  EXPECT_EQ(error_code_, 0);
  std::vector<std::string> names;
  // std::map iterates in name order, so the expected list is sorted, not in write order.
  for (const auto& [name, bytes] : files_) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"Firenze_Bologna_1536.dat", "Firenze_Bologna_1536.sim",
                                             "Firenze_Bologna_linea.dat"}));
}

TEST_F(EmbeddedBinaryFiles, Sizes) {
  EXPECT_EQ(file("Firenze_Bologna_linea.dat").size(), 2079964u);  // 20 x 104000 - 36
  EXPECT_EQ(file("Firenze_Bologna_1536.dat").size(), 31215u);     // 15 x 2081
}

TEST_F(EmbeddedBinaryFiles, TrackCarriesTheStampAndThePlainCodeInCellOne) {
  const std::string track = file("Firenze_Bologna_1536.dat");
  ASSERT_EQ(track.size(), 31215u);
  // Cell 1 starts at byte 15, so bytes 16–17 are its word 1, low byte first (0x1401), and bytes
  // 18–19 are its word 2.
  EXPECT_EQ(bytes_at(track, 16, 2), (Bytes{0x01, 0x14}));
  EXPECT_EQ(u16_at(track, 18), 2489u);
  // The slowdown start: type 3, speed 30.
  EXPECT_EQ(bytes_at(track, 15 * 1418, 3), (Bytes{3, 30, 0}));
}

TEST_F(EmbeddedBinaryFiles, ProfileRecordsOfEntries85And86) {
  const std::string profile = file("Firenze_Bologna_1536.sim");
  // Walk the records by their text lengths: 87 of them fill the file exactly.
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  // Each record is 34 bytes plus the text length read at its byte 14. The walk stops after 87
  // entries or when fewer than 34 bytes remain.
  for (int entry = 0; entry < kHeaderEntries && at + 34 <= profile.size(); ++entry) {
    starts.push_back(at);
    at += 34 + u16_at(profile, at + 14);
  }
  ASSERT_EQ(starts.size(), static_cast<std::size_t>(kHeaderEntries));
  EXPECT_EQ(at, profile.size());

  const std::size_t e85 = starts[85];
  // Entry 85 carries 15 text bytes (34 + 15 = 49) and entry 86 carries 4 (34 + 4 = 38).
  EXPECT_EQ(starts[86] - e85, 49u);
  EXPECT_EQ(profile.size() - starts[86], 38u);
  EXPECT_EQ(profile.substr(e85 + 16, 15), "Firenze_Bologna");
  EXPECT_EQ(bytes_at(profile, e85 + 31, 2), (Bytes{0x62, 0x02}));  // word 1
  // Number 4 sits at 16 + 15 (text) + 10 (five words) + 4 (byte fields) = 45 within entry 85.
  EXPECT_EQ(i32_at(profile, e85 + 45), 35148);                     // number 4
  EXPECT_EQ(profile.substr(starts[86] + 16, 4), "1536");
  EXPECT_EQ(bytes_at(profile, 0, 34), Bytes(34, 0));  // entry 0 holds nothing
}

TEST_F(EmbeddedBinaryFiles, SecondBuildGivesTheSameBytes) {
  const std::string line = test::embedded_line_text();
  const std::string train = test::embedded_train_text();
  auto again = test::compile(line.c_str(), train.c_str(), 1, embedded_identity());
  // Map equality compares every name and every byte, so two builds from the same input must give
  // identical files.
  EXPECT_TRUE(again.folder.files() == files_);
}

}  // namespace
}  // namespace sb
