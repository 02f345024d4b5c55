// `memorizza_percorso` in memory: the stamp checks, a parse that leaves no
// track, and which recorded faults still let the binary files be written.

#include "compiler/compile_step.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/competition_codes.h"
#include "model/fatal_error.h"
#include "model/model.h"
#include "platform/folder.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using test::kPlainLine;
using test::kPlainTrain;

using test::kTestId;

// True if any of the three binary outputs exists. The tests that expect a build to stop early use
// it to check that no image, profile or track reached the folder.
bool has_any_binary_file(const MemoryFolder& folder) {
  return folder.exists(kTestId.line_image_file()) || folder.exists(kTestId.profile_file()) || folder.exists(kTestId.track_file());
}

/// Files replaced after the two descriptions were put in place, in order.
std::vector<std::string> written_files(const MemoryFolder& folder) {
  std::vector<std::string> names;
  for (const std::string& name : folder.write_order()) {
    // folder_with puts the two descriptions in the folder before the step runs, so they lead
    // write_order. Dropping them leaves only what the step wrote, in the order it wrote it.
    if (name != kTestId.line_description_file() && name != kTestId.train_description_file()) names.push_back(name);
  }
  return names;
}

/// Runs the compile step and returns the number of the fatal fault it showed, if any.
std::optional<std::string> compile_expecting(ScenarioModel& model, MemoryFolder& folder, std::int32_t j = 1) {
  // Only FatalError is caught, so any other exception fails the test. A fault recorded in
  // model.error_code without a throw still yields nullopt, which is how the NoTrack and code 12
  // tests tell recorded faults from fatal ones.
  try {
    // j is passed through unchanged. The default 1 gives all three files, while
    // CompileFlagZeroWritesNoLineImage passes 0 and expects no line image.
    memorizza_percorso(model, j, folder);
  } catch (const FatalError& fatal) {
    return fatal.number();
  }
  return std::nullopt;
}

using test::train_with;

// ---- Stamp checks ------------------------------------------------------------

struct StampCase {
  // Names the gtest instance, through PrintTo and through the name generator of the suite.
  const char* label;
  std::string line;
  std::string train;
  // The fault number memorizza_percorso is expected to throw, or nullopt when the build must
  // finish and stamp the track.
  std::optional<std::string> fatal;
};

// Prints only the label, so a failing case is named instead of its whole description text being
// dumped.
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.label; }

// Speed boards on cells 2 and 3 (positions 50 and 100) leave group 3 of a
// slowdown starting on cell 21 only cell 1.
const std::string kLineBlockingCells2And3 =
    "[generale]\r\n"
    "lunghezza percorso,    10000\r\n"
    "[pendenze]\r\n"
    "pendenza,  0,   0\r\n"
    "[cartelli]\r\n"
    "indicatori_vmax,  50,  ,  ,  ,  0,  ,  ,  ,  0\r\n"
    "indicatori_vmax,  100,  ,  ,  ,  0,  ,  ,  ,  0\r\n"
    "[fine]\r\n";

// Positions 26, 50 and 74 are expected to land on cell 1, where a taken stamp place gives 1250.
// Positions 25 and 75 are the nearest that fall to cells 0 and 2, and a value of 0 leaves cell 1
// free. The last case fills word2 of cell 1 from a speed board, which is a code place, hence 1251.
const StampCase kStampCases[] = {
    {"point_at_50_on_cell_1", kPlainLine, train_with("abbattimento,  50,  200\r\n"), "1250"},
    {"point_at_26_on_cell_1", kPlainLine, train_with("abbattimento,  26,  1\r\n"), "1250"},
    {"point_at_74_on_cell_1", kPlainLine, train_with("abbattimento,  74,  90\r\n"), "1250"},
    {"point_at_25_on_cell_0", kPlainLine, train_with("abbattimento,  25,  200\r\n"), std::nullopt},
    {"point_at_75_on_cell_2", kPlainLine, train_with("abbattimento,  75,  200\r\n"), std::nullopt},
    {"point_without_value_on_cell_1", kPlainLine, train_with("abbattimento,  60,  0\r\n"), std::nullopt},
    {"post_pass_point_on_cell_1", kLineBlockingCells2And3,
     train_with("rallentamento,   1000,   120,  500, 0,  0,  0\r\n"), "1250"},
    {"board_word_2_on_cell_1",
     "[generale]\r\n"
     "lunghezza percorso,    10000\r\n"
     "[cartelli]\r\n"
     "indicatori_vmax,  0,  ,  5,  ,  0,  ,  ,  ,  0\r\n"
     "[fine]\r\n",
     kPlainTrain, "1251"},
};

class StampChecks : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampChecks, TakenPlaceEndsTheBuildBeforeAnyBinaryFile) {
  const StampCase& c = GetParam();
  MemoryFolder folder = test::folder_with(kTestId, c.line.c_str(), c.train.c_str());
  ScenarioModel model;
  model.identity = kTestId;
  EXPECT_EQ(compile_expecting(model, folder), c.fatal);
  // As StampPlaces shows, 1250 means a stamp place was already taken and 1251 means a code place
  // was.
  if (c.fatal) {
    // The descriptions are gone and nothing was written.
    EXPECT_TRUE(folder.files().empty());
  } else {
    // A finished build clears error_code and puts the track stamp in word1 of cell 1.
    EXPECT_EQ(model.error_code, 0);
    EXPECT_TRUE(folder.exists(kTestId.track_file()));
    EXPECT_EQ(model.cell(1).word1, kTrackFormatStamp);
  }
}

INSTANTIATE_TEST_SUITE_P(CompileStep, StampChecks, ::testing::ValuesIn(kStampCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CompileStep, PostPassReachesCellOneThroughGroupThree) {
  // The same description without the fatal check: the point on cell 1 is
  // what the stamp check finds.
  const std::string train = train_with("rallentamento,   1000,   120,  500, 0,  0,  0\r\n");
  // test::parse runs the parser alone, without the stamp checks, so cell 1 can be looked at where
  // the compile step would stop.
  auto parsed = test::parse(kLineBlockingCells2And3.c_str(), train.c_str());
  ASSERT_EQ(parsed.model.error_code, 0);
  EXPECT_EQ(parsed.model.cell(21).type, kSlowdownStart);
  EXPECT_EQ(parsed.model.cell(2).type, kSpeedBoard);
  EXPECT_EQ(parsed.model.cell(3).type, kSpeedBoard);
  // The parse leaves cell 1 of the empty type, yet the compile step on the same description stops
  // with 1250. The stamp check therefore goes by the cell's words, not by its type.
  EXPECT_EQ(parsed.model.cell(1).type, kEmptyCell);
}

struct DirectStampCase {
  const char* label;
  // The four places stamp_scenario checks and then fills: word1 and number4 of the line entry, and
  // word1 and word2 of cell 1.
  std::int16_t entry_word1;
  std::int32_t entry_number4;
  std::int16_t cell_word1;
  std::int16_t cell_word2;
  const char* fatal;  // nullptr: no fault
};

void PrintTo(const DirectStampCase& c, std::ostream* os) { *os << c.label; }

class StampPlaces : public ::testing::TestWithParam<DirectStampCase> {};

TEST_P(StampPlaces, EachOfTheFourPlacesIsChecked) {
  const DirectStampCase& c = GetParam();
  ScenarioModel m;
  // A bare model of 200 empty cells with track_upper on the last index. Only the two identity
  // texts are set, since the codes are computed from them.
  m.track.assign(200, TrackCell{});
  m.track_upper = 199;
  m.header[kLineEntry].text = "Firenze_Bologna";
  m.header[kRepetitionEntry].text = "1536";
  m.header[kLineEntry].word1 = c.entry_word1;
  m.header[kLineEntry].number4 = c.entry_number4;
  m.cell(1).word1 = c.cell_word1;
  m.cell(1).word2 = c.cell_word2;
  std::optional<std::string> shown;
  try {
    stamp_scenario(m);
  } catch (const FatalError& fatal) {
    shown = fatal.number();
    // what() is expected to read " Errore n. " followed by the number, leading space included.
    EXPECT_EQ(std::string(fatal.what()), " Errore n. " + fatal.number());
  }
  if (!c.fatal) {
    EXPECT_FALSE(shown.has_value());
    // With all four places free, the stamps 610 and 5121 go into word1 of the line entry and of
    // cell 1. The codes computed for this identity go into number4 and word2.
    EXPECT_EQ(m.header[kLineEntry].word1, 610);
    EXPECT_EQ(m.cell(1).word1, 5121);
    EXPECT_EQ(m.header[kLineEntry].number4, 35148);
    EXPECT_EQ(m.cell(1).word2, 2489);
  } else {
    EXPECT_EQ(shown, std::string(c.fatal));
  }
}

// Nonzero values such as -1 and 7 count as taken here. The last case takes both a stamp place and
// a code place and expects 1250, so the stamps are checked before the codes.
INSTANTIATE_TEST_SUITE_P(CompileStep, StampPlaces,
                         ::testing::Values(DirectStampCase{"all_free", 0, 0, 0, 0, nullptr},
                                           DirectStampCase{"profile_stamp_taken", 610, 0, 0, 0, "1250"},
                                           DirectStampCase{"track_stamp_taken", 0, 0, -1, 0, "1250"},
                                           DirectStampCase{"weighted_code_taken", 0, 1, 0, 0, "1251"},
                                           DirectStampCase{"plain_code_taken", 0, 0, 0, 180, "1251"},
                                           DirectStampCase{"stamp_checked_before_codes", 0, 1, 7, 0, "1250"}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- No track after the parse --------------------------------------------------

struct NoTrackCase {
  const char* label;
  const char* line;  // nullptr: no line description
  int code;
};

void PrintTo(const NoTrackCase& c, std::ostream* os) { *os << c.label; }

// Each case stops the parse before any track exists. code is what the parser records in
// model.error_code: 1 for a length above 1000000 or below 0, 25 for letters in the length or a
// gradient before it, and 3, 4 or 5 for a repetition line read too early.
const NoTrackCase kNoTrackCases[] = {
    {"no_line_description", nullptr, 101},
    {"no_general_section", "lunghezza percorso,    10000\r\n[fine]\r\n", 102},
    {"line_too_long", "[generale]\r\nlunghezza percorso,    1000001\r\n[fine]\r\n", 1},
    {"negative_line_length", "[generale]\r\nlunghezza percorso,    -50\r\n[fine]\r\n", 1},
    {"letters_in_the_length", "[generale]\r\nlunghezza percorso,    97km\r\n[fine]\r\n", 25},
    {"gradient_before_the_length", "[generale]\r\n[pendenze]\r\npendenza,  0,   0\r\n[fine]\r\n", 25},
    {"repetition_start_before_the_length",
     "[generale]\r\nripetizione segnali 4 codici,    1040,    0\r\n"
     "lunghezza percorso,    10000\r\n[fine]\r\n",
     3},
    {"repetition_end_before_the_length",
     "[generale]\r\nripetizione segnali 4 codici,    1050,    1060\r\n"
     "lunghezza percorso,    10000\r\n[fine]\r\n",
     4},
    {"repetition_token_before_the_length",
     "[generale]\r\nripetizione segnali codici,    1050,    0\r\n"
     "lunghezza percorso,    10000\r\n[fine]\r\n",
     5},
};

class NoTrack : public ::testing::TestWithParam<NoTrackCase> {};

TEST_P(NoTrack, NoBinaryFileAndTheParsersCodeStays) {
  const NoTrackCase& c = GetParam();
  MemoryFolder folder = test::folder_with(kTestId, c.line, kPlainTrain);
  ScenarioModel model;
  model.identity = kTestId;
  // A marker value that must survive: neither the step nor the failing parse touches
  // error_position.
  model.error_position = 4321;
  // A missing track is a recorded fault, not a fatal one, so the step returns normally.
  EXPECT_EQ(compile_expecting(model, folder), std::nullopt);
  EXPECT_FALSE(model.has_track());
  EXPECT_EQ(model.error_code, c.code);
  EXPECT_EQ(model.error_position, 4321);
  EXPECT_FALSE(has_any_binary_file(folder));
  // Even the line description is gone when no track comes out.
  EXPECT_FALSE(folder.exists(kTestId.line_description_file()));
}

INSTANTIATE_TEST_SUITE_P(CompileStep, NoTrack, ::testing::ValuesIn(kNoTrackCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CompileStep, RefusedSecondLengthKeepsTheFirstTrackAndWritesTheFiles) {
  // The second length is refused with code 1, yet the track built from the first stays and all the
  // files are written from it.
  const char* line =
      "[generale]\r\n"
      "lunghezza percorso,    10000\r\n"
      "lunghezza percorso,    1000001\r\n"
      "[fine]\r\n";
  MemoryFolder folder = test::folder_with(kTestId, line, kPlainTrain);
  ScenarioModel model;
  model.identity = kTestId;
  EXPECT_EQ(compile_expecting(model, folder), std::nullopt);
  EXPECT_EQ(model.error_code, 1);
  ASSERT_TRUE(model.has_track());
  // 340 is the last index, so the track has 341 cells.
  EXPECT_EQ(model.track_upper, 340);  // r(17000 / 50)
  const auto track = folder.read(kTestId.track_file());
  ASSERT_TRUE(track.has_value());
  // 15 bytes a cell: 15 * 341 = 5115 bytes.
  EXPECT_EQ(track->size(), 15u * 341);
  EXPECT_EQ(track->substr(16, 2), "\x01\x14");
  ASSERT_TRUE(folder.exists(kTestId.profile_file()));
  // The grid was created for 17000 m but never filled: every value empty.
  const auto image = folder.read(kTestId.line_image_file());
  ASSERT_TRUE(image.has_value());
  // Two coordinates per point, each an empty value of two bytes, over 17001 points: 68004 zero
  // bytes.
  EXPECT_EQ(*image, std::string(2 * 2 * 17001, '\0'));
}

TEST(CompileStep, RecordedCode12StillWritesAllFiles) {
  // Speed boards on cells 33, 34 and 35 fill group 1 of the slowdown on cell 40.
  const char* line =
      "[generale]\r\n"
      "lunghezza percorso,    10000\r\n"
      "[cartelli]\r\n"
      "indicatori_vmax,  1600,  ,  ,  ,  0,  ,  ,  ,  0\r\n"
      "indicatori_vmax,  1650,  ,  ,  ,  0,  ,  ,  ,  0\r\n"
      "indicatori_vmax,  1700,  ,  ,  ,  0,  ,  ,  ,  0\r\n"
      "[fine]\r\n";
  const std::string train = train_with("rallentamento,   1950,   120,  500, 0,  0,  0\r\n");
  MemoryFolder folder = test::folder_with(kTestId, line, train.c_str());
  ScenarioModel model;
  model.identity = kTestId;
  EXPECT_EQ(compile_expecting(model, folder), std::nullopt);
  // Code 12 is recorded, not thrown, so the step goes on and writes image, profile and track in
  // that order.
  EXPECT_EQ(model.error_code, 12);
  // Cell 40 at 50 m a cell: 2000 m.
  EXPECT_EQ(model.error_position, 40 * 50);
  EXPECT_EQ(written_files(folder),
            (std::vector<std::string>{kTestId.line_image_file(), kTestId.profile_file(), kTestId.track_file()}));
  // Only three files remain, because the descriptions are removed once the build is done.
  EXPECT_EQ(folder.files().size(), 3u);
  EXPECT_EQ(folder.read(kTestId.track_file())->size(), 15u * 341);
  EXPECT_EQ(folder.read(kTestId.line_image_file())->size(), 20u * 17000 - 36);
}

TEST(CompileStep, ClearsTheErrorCodeButNotThePosition) {
  MemoryFolder folder = test::folder_with(kTestId, kPlainLine, kPlainTrain);
  ScenarioModel model;
  model.identity = kTestId;
  // A stale code, which success must clear, and a position, which it must leave alone.
  model.error_code = 77;
  model.error_position = 4321;
  EXPECT_EQ(compile_expecting(model, folder), std::nullopt);
  EXPECT_EQ(model.error_code, 0);
  EXPECT_EQ(model.error_position, 4321);
  // Three files: image, profile and track; the descriptions are gone.
  EXPECT_EQ(folder.files().size(), 3u);
}

TEST(CompileStep, HeaderIsInitialisedBeforeTheParse) {
  // Leftovers in the model's header must not reach the stamp checks or the profile.
  MemoryFolder folder = test::folder_with(kTestId, kPlainLine, kPlainTrain);
  ScenarioModel model;
  model.identity = kTestId;
  // 610 in word1 is a taken profile stamp place (1250 in StampPlaces) and 99 in number4 a taken
  // code place. The build passes only if the header is reset before stamping.
  model.header[kLineEntry].word1 = 610;
  model.header[kLineEntry].number4 = 99;
  model.header[40].text = "left over";
  model.header[0].number1 = 5;
  EXPECT_EQ(compile_expecting(model, folder), std::nullopt);
  // Entries 40 and 0 come back as default values. The line entry holds 610 again only because
  // stamping writes the profile stamp there.
  EXPECT_EQ(model.header[40], HeaderEntry{});
  EXPECT_EQ(model.header[0], HeaderEntry{});
  EXPECT_EQ(model.header[kLineEntry].word1, 610);
}

TEST(CompileStep, CompileFlagZeroWritesNoLineImage) {
  MemoryFolder folder = test::folder_with(kTestId, kPlainLine, kPlainTrain);
  ScenarioModel model;
  model.identity = kTestId;
  EXPECT_EQ(compile_expecting(model, folder, 0), std::nullopt);
  EXPECT_EQ(model.compile_flag, 0);
  // With the flag at 0 only the profile, then the track, follow the descriptions.
  EXPECT_EQ(written_files(folder), (std::vector<std::string>{kTestId.profile_file(), kTestId.track_file()}));
}

TEST(CompileStep, CodesFollowTheIdentityOnly) {
  // "Prova" + "42": the codes come from "42prova" and the first 18 filler letters.
  MemoryFolder folder = test::folder_with(kTestId, kPlainLine, kPlainTrain);
  ScenarioModel model;
  model.identity = kTestId;
  EXPECT_EQ(compile_expecting(model, folder), std::nullopt);
  const std::string track = *folder.read(kTestId.track_file());
  const std::int16_t plain = model.cell(1).word2;
  // Cell 1 begins at byte 15, 15 bytes a cell, so bytes 18 and 19 hold its word2, low byte first.
  EXPECT_EQ(static_cast<unsigned char>(track[18]) | (static_cast<unsigned char>(track[19]) << 8),
            static_cast<std::uint16_t>(plain));
  // 42prova: 52 50 112 114 111 118 97; then ppzzqqyyrrxxsswwtt.
  EXPECT_EQ(plain, 52 + 50 + 112 + 114 + 111 + 118 + 97 + 2 * (112 + 122 + 113 + 121 + 114 + 120 + 115 + 119 + 116));
}

}  // namespace
}  // namespace sb
