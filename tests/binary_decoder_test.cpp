// Reading the three binary scenario files back: what the writer wrote comes
// back unchanged, and a damaged file is refused with its name and offset,
// never read out of range.

#include "format/binary_decoder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/binary_files.h"
#include "model/model.h"
#include "model/scenario_identity.h"
#include "tests/test_support.h"

namespace sb {
namespace {

// Whole and real values carry the same double but a different kind tag. empty() is a default
// GridValue, and the round trips expect the decoder to give back a value equal to it for an empty
// point.
GridValue whole(double v) { return {ValueKind::kWhole, v}; }
GridValue real(double v) { return {ValueKind::kReal, v}; }
GridValue empty() { return {}; }

/// Six points shaped like a route plan: two whole start points, reals, and
/// two empty points at the end.
Grid small_grid() {
  Grid g;
  // The x values cover a negative whole, a fraction and a huge negative real. The y values hold
  // the largest 16-bit whole, 32767, and the smallest subnormal double, so the round trip must
  // keep whole numbers to 16 bits and reals to every bit.
  g.x = {whole(0), whole(-3), real(0.125), real(-1e300), empty(), empty()};
  g.y = {whole(0), whole(32767), real(2.5), real(std::numeric_limits<double>::denorm_min()), empty(), empty()};
  return g;
}

ScenarioHeader small_header() {
  ScenarioHeader h{};
  // Every field of entry 1 holds a boundary value (INT32_MIN, -1, both 16-bit extremes, byte 255).
  // A field read at the wrong offset, width or sign would then not compare equal.
  HeaderEntry& e = h[1];
  e.byte1 = 255;
  e.number1 = std::numeric_limits<std::int32_t>::min();
  e.number2 = -1;
  e.number3 = 0x12345678;
  e.byte2 = 7;
  e.text = "CITT\xC0 \x80";  // Windows-1252 bytes pass through unchanged
  e.word1 = -32768;
  e.word2 = 32767;
  e.word3 = 1;
  e.word4 = -1;
  e.word5 = 610;
  e.byte3 = 1;
  e.byte4 = 2;
  e.byte5 = 3;
  e.byte6 = 4;
  e.number4 = 69000;
  h[kLineEntry].text = "Prova";
  h[kLineEntry].word1 = 610;
  h[kRepetitionEntry].text = "42";
  // A 300-byte text needs both bytes of the 16-bit length field, so a decoder reading only one of
  // them would go wrong.
  h[80].text = std::string(300, 'x');
  return h;
}

std::vector<TrackCell> small_track() {
  std::vector<TrackCell> t(3);
  // Cell 1 fills every field, including the 16-bit extremes. Cell 2 has type byte 255 and a word
  // of -1, so sign and width errors show.
  t[1] = {kSignal, 5121, -2, 32767, -32768, 230, 64, 3, 255, 100, 1};
  t[2] = {255, -1, 0, 0, 1, 0, 0, 0, 0, 0, 0};
  return t;
}

TEST(BinaryDecoder, SmallModelRoundTrip) {
  // Each decoder gets its own encoder's output, so equality shows that each pair inverts the other
  // for these values. The file name only shapes error messages.
  const Grid grid = decode_line_image(encode_line_image(small_grid()), "Prova_linea.dat");
  EXPECT_EQ(grid.x, small_grid().x);
  EXPECT_EQ(grid.y, small_grid().y);
  EXPECT_EQ(decode_profile(encode_profile(small_header()), "Prova_42.sim"), small_header());
  EXPECT_EQ(decode_track(encode_track(small_track()), "Prova_42.dat"), small_track());
}

TEST(BinaryDecoder, EmbeddedScenarioRoundTrip) {
  const test::Parsed built =
      test::compile(test::embedded_line_text().c_str(), test::embedded_train_text().c_str(), 1, embedded_identity());
  ASSERT_EQ(built.model.error_code, 0);
  const std::string image = encode_line_image(built.model.grid);
  const std::string profile = encode_profile(built.model.header);
  const std::string track = encode_track(built.model.track);
  // Both sizes follow from the layouts tested elsewhere: 2079964 is 20 × 104000 − 36 for a
  // route-plan grid of 104001 points, and 31215 is 15 bytes for each of 2081 cells.
  ASSERT_EQ(image.size(), 2079964u);
  ASSERT_EQ(track.size(), 31215u);

  const Grid grid = decode_line_image(image, "Firenze_Bologna_linea.dat");
  ASSERT_EQ(grid.points(), 104001u);
  EXPECT_TRUE(grid.x == built.model.grid.x && grid.y == built.model.grid.y);
  EXPECT_EQ(decode_profile(profile, "Firenze_Bologna_1536.sim"), built.model.header);
  EXPECT_EQ(decode_track(track, "Firenze_Bologna_1536.dat"), built.model.track);
  // And the decoded model writes the very same bytes again.
  EXPECT_EQ(encode_line_image(grid), image);
}

/// Lengths shorter than the whole file that decode without a refusal; every
/// other length must throw a DecodeError naming the file at an offset inside
/// the bytes it was given.
std::set<std::size_t> accepted_truncations(const std::string& bytes, const std::string& name,
                                           const std::function<void(const std::string&)>& decode) {
  std::set<std::size_t> accepted;
  // Every proper prefix is tried, from the empty string up to one byte short of the file; the full
  // length is covered by the round trips.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    try {
      decode(bytes.substr(0, n));
      accepted.insert(n);
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.file(), name) << "length " << n;
      EXPECT_LE(e.offset(), n) << "length " << n;
      // rfind with position 0 returns 0 only when the message begins with "<name>: at offset
      // <offset>: expected ".
      EXPECT_EQ(std::string(e.what()).rfind(name + ": at offset " + std::to_string(e.offset()) + ": expected ", 0), 0u)
          << e.what();
    }
  }
  return accepted;
}

TEST(BinaryDecoder, EveryTruncatedProfileIsRefused) {
  const std::string bytes = encode_profile(small_header());
  const auto accepted =
      accepted_truncations(bytes, "Prova_42.sim", [](const std::string& b) { decode_profile(b, "Prova_42.sim"); });
  EXPECT_TRUE(accepted.empty()) << "a profile must hold exactly 87 entries";
}

TEST(BinaryDecoder, TruncatedTrackIsRefusedUnlessWholeCellsRemain) {
  std::vector<TrackCell> track = small_track();
  // Four cells make 60 bytes. Cuts at 30 and 45 leave two and three whole cells, while 0 and 15
  // fall below the two-cell minimum, and every other length splits a record.
  track.push_back(track[1]);
  const std::string bytes = encode_track(track);
  const auto accepted = accepted_truncations(bytes, "Prova_42.dat", [&](const std::string& b) {
    // A shorter whole track is indistinguishable from a shorter route: it
    // must then hold exactly the first cells.
    const std::vector<TrackCell> cells = decode_track(b, "Prova_42.dat");
    // An accepted prefix must decode to exactly the leading cells of the full track, in order.
    EXPECT_EQ(cells, std::vector<TrackCell>(track.begin(), track.begin() + static_cast<long>(cells.size())));
  });
  EXPECT_EQ(accepted, (std::set<std::size_t>{30, 45}));
}

TEST(BinaryDecoder, TruncatedLineImageIsRefusedByItsKinds) {
  const std::string bytes = encode_line_image(small_grid());
  // Each axis costs 2 × 4 (whole) + 2 × 10 (real) + 2 × 2 (empty) = 32 bytes, so x and y together
  // make 64.
  ASSERT_EQ(bytes.size(), 64u);
  const auto accepted = accepted_truncations(bytes, "Prova_linea.dat",
                                             [](const std::string& b) { decode_line_image(b, "Prova_linea.dat"); });
  // Only the first two whole values survive as a grid of one point; every
  // other cut either splits a value, leaves an odd count, or pairs an x and
  // a y of different kinds.
  EXPECT_EQ(accepted, (std::set<std::size_t>{8}));
}

enum class Decoder { kLineImage, kProfile, kTrack };

// The decoded result is dropped; only a thrown DecodeError matters to the caller.
void decode_as(Decoder decoder, const std::string& bytes, const std::string& name) {
  if (decoder == Decoder::kLineImage) decode_line_image(bytes, name);
  if (decoder == Decoder::kProfile) decode_profile(bytes, name);
  if (decoder == Decoder::kTrack) decode_track(bytes, name);
}

std::string repeated(const std::string& piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string profile_with_long_text_length() {
  std::string bytes = encode_profile(ScenarioHeader{});
  // Entry 0's length field follows a byte, three 32-bit numbers and a byte (1 + 12 + 1 = 14),
  // little-endian. Only 2958 − 16 = 2942 bytes follow it, which is what the case's message
  // expects.
  bytes[14] = '\xFF';  // text length of entry 0: 65535
  bytes[15] = '\xFF';
  return bytes;
}

struct DamagedCase {
  const char* label;
  Decoder decoder;
  std::function<std::string()> bytes;
  // The exact offset the DecodeError must report; the fragment only has to occur somewhere in
  // what().
  std::size_t offset;
  const char* fragment;  // part of the message after the offset
};

// Lets googletest name each parameterised case by its label in its output.
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.label; }

// Worked offsets: "real cut short" has its tag at 0, so its 8 bytes would start at 2 but only 3
// remain. Three whole zeros end at 12. In the kind case, x is whole 5 and a real tag sits at 4.
// The zero line image holds 2 × kMaxGridPoints + 2 empty values and is refused at the first value
// past the limit. 2958 is the end of 87 empty entries. 29 bytes are one cell plus 14.
const DamagedCase kDamaged[] = {
    {"empty line image", Decoder::kLineImage, [] { return std::string(); }, 0,
     "expected at least one point (an x and a y value), found an empty file"},
    {"unknown kind tag", Decoder::kLineImage, [] { return std::string("\x07\x00\x00\x00", 4); }, 0,
     "expected kind tag 0, 2 or 5, found 7"},
    {"negative kind tag", Decoder::kLineImage, [] { return std::string("\xFF\xFF", 2); }, 0, "found -1"},
    {"real cut short", Decoder::kLineImage, [] { return std::string("\x05\x00\x01\x02\x03", 5); }, 2,
     "expected 8 bytes (a real), found 3"},
    {"odd number of values", Decoder::kLineImage, [] { return repeated(std::string("\x02\x00\x00\x00", 4), 3); }, 12,
     "expected an even number of tagged values (all x values, then all y values), found 3"},
    {"x and y of different kinds", Decoder::kLineImage,
     [] { return std::string("\x02\x00\x05\x00", 4) + std::string("\x05\x00", 2) + std::string(8, '\0'); }, 4,
     "expected y of point 0 to be a whole number like its x, found a real"},
    {"line image beyond the longest line", Decoder::kLineImage,
     [] { return std::string(2 * (2 * kMaxGridPoints + 2), '\0'); }, 4 * kMaxGridPoints,
     "expected at most 2014002 tagged values"},
    {"profile with a byte too many", Decoder::kProfile, [] { return encode_profile(ScenarioHeader{}) + '\0'; }, 2958,
     "expected the end of the file after 87 header entries, found 1 more bytes"},
    {"text running past the end", Decoder::kProfile, profile_with_long_text_length, 16,
     "expected 65535 bytes (text of header entry 0), found 2942"},
    {"empty track", Decoder::kTrack, [] { return std::string(); }, 0, "expected at least 2 cells, found 0"},
    {"track of one cell", Decoder::kTrack, [] { return std::string(15, '\0'); }, 15,
     "expected at least 2 cells, found 1"},
    {"partial track record", Decoder::kTrack, [] { return std::string(29, '\0'); }, 15,
     "expected 15 bytes (the record of cell 1), found 14"},
    {"track beyond the longest line", Decoder::kTrack, [] { return std::string(15 * (kMaxTrackCells + 1), '\0'); },
     15 * kMaxTrackCells, "expected at most 20141 cells, found 20142"},
};

class DamagedFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedFile, IsRefusedAtItsOffset) {
  const DamagedCase& c = GetParam();
  try {
    decode_as(c.decoder, c.bytes(), "scenario.bin");
    // FAIL() returns from the test, so reaching it means no DecodeError was thrown. Any other
    // exception type escapes the catch and fails the test as well.
    FAIL() << "decoded without a refusal";
  } catch (const DecodeError& e) {
    EXPECT_EQ(e.file(), "scenario.bin");
    EXPECT_EQ(e.offset(), c.offset);
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("scenario.bin: at offset " + std::to_string(c.offset) + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
    EXPECT_EQ(what.find('\n'), std::string::npos) << "one line";
  }
}

// Runs IsRefusedAtItsOffset once for each entry of kDamaged.
INSTANTIATE_TEST_SUITE_P(BinaryDecoder, DamagedFile, ::testing::ValuesIn(kDamaged));

TEST(BinaryDecoder, LargestLineDecodes) {
  // The longest route a line description allows is exactly the limit.
  EXPECT_EQ(decode_track(std::string(15 * kMaxTrackCells, '\0'), "t.dat").size(), 20141u);
  Grid grid;
  // Empty values take 2 bytes each, so this is the largest grid the limit allows, at 1007001
  // points, and it must still decode.
  grid.x.assign(kMaxGridPoints, empty());
  grid.y.assign(kMaxGridPoints, empty());
  EXPECT_EQ(decode_line_image(encode_line_image(grid), "l.dat").points(), 1007001u);
}

}  // namespace
}  // namespace sb
