// The line half of the parse: the embedded line read back, the general
// section's rules, the body's rules, and every fault the line half records.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "compiler/description_parser.h"
#include "model/error_catalogue.h"
#include "model/model.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using test::kPlainTrain;
using test::parse;

// Joins lines, each followed by `end`.
std::string lines(std::initializer_list<std::string> text, const std::string& end = "\r\n") {
  // Every line gets `end`, the last one included, so a file built this way ends with a line end.
  std::string out;
  for (const std::string& line : text) out += line + end;
  return out;
}

// Lines 1 and 2 of most fixtures: a 10000 m line, so T = 17000, U = 340 and
// positions up to 16900 are on the track.
const std::string kGeneral = lines({"[generale]", "lunghezza percorso, 10000"});
// The same with a section header on line 3, so the body starts on line 4.
const std::string kHead = kGeneral + "[tracciato]\r\n";
// kU is 17000 / 50. Cells run from 0 to kU, which makes kU + 1 cells, as track.size() =
// track_upper + 1 below shows.
constexpr std::int64_t kU = 340;

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so occurrences of `from` inside `to` are not
  // replaced again.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The cells from `first` to `last` whose gradient field is not `value`, listed
// so that a failure names them; empty when all match.
std::string gradient_mismatches(const ScenarioModel& m, std::int64_t first, std::int64_t last, int value) {
  std::string out;
  for (std::int64_t c = first; c <= last; ++c) {
    // Each mismatch is listed as " cell=value", so a failure shows which cells differ and what
    // they hold.
    if (m.cell(c).gradient != value) out += " " + std::to_string(c) + "=" + std::to_string(m.cell(c).gradient);
  }
  return out;
}

// True when the parse left the line description file in the test folder. Every test here expects
// it gone.
bool line_file_left(const test::Parsed& p) { return p.folder.exists(test::test_identity().line_description_file()); }
using test::train_file_left;

// ---- The embedded line ---------------------------------------------------------

class EmbeddedLine : public ::testing::Test {
 protected:
  // The embedded line is parsed once for the whole suite, and each test only reads the shared
  // model.
  static void SetUpTestSuite() {
    parsed_ = std::make_unique<test::Parsed>(parse(test::embedded_line_text().c_str(), kPlainTrain));
  }
  static void TearDownTestSuite() { parsed_.reset(); }
  static const ScenarioModel& model() { return parsed_->model; }

  static std::unique_ptr<test::Parsed> parsed_;
};

std::unique_ptr<test::Parsed> EmbeddedLine::parsed_;

TEST_F(EmbeddedLine, ReadsWithoutFaultIntoTrackAndGrid) {
  const ScenarioModel& m = model();
  EXPECT_EQ(m.error_code, 0);
  // route_length is the line length plus 7000: 97000 + 7000 = 104000. That gives 104000 / 50 =
  // 2080 for track_upper and one grid point per metre, 104001.
  EXPECT_EQ(m.route_length, 104000);
  EXPECT_EQ(m.track_upper, 2080);
  EXPECT_EQ(m.track.size(), 2081u);
  EXPECT_EQ(m.grid.x.size(), 104001u);
  EXPECT_EQ(m.grid.y.size(), 104001u);
  // After a clean parse, neither description file remains in the folder.
  EXPECT_FALSE(line_file_left(*parsed_));
  EXPECT_FALSE(train_file_left(*parsed_));
}

TEST_F(EmbeddedLine, GeneralSectionSettings) {
  const auto& h = model().header;
  EXPECT_EQ(h[kTrainEntry].number2, 97000);
  EXPECT_EQ(h[kLineEntry].number1, 0);  // background one
  EXPECT_EQ(h[kLineEntry].number2, 0);  // background three
  EXPECT_EQ(h[kLineEntry].number3, 1);  // background two
  EXPECT_EQ(h[kLineEntry].text, "Prova");
  EXPECT_EQ(h[kRepetitionEntry].number1, 1050);
  EXPECT_EQ(h[kRepetitionEntry].number2, 95500);
  EXPECT_EQ(h[kRepetitionEntry].number3, 4);
  EXPECT_EQ(h[kRepetitionEntry].text, "42");
  // The description has no progressive lines, so these three entries stay default.
  for (int entry : {kProgressiveThree, kProgressiveTwo, kProgressiveOne}) {
    EXPECT_EQ(h[entry], HeaderEntry{}) << "entry " << entry;
  }
}

TEST_F(EmbeddedLine, IndicationBoardsTakeEntriesFromEightyDown) {
  const ScenarioModel& m = model();
  struct Board {
    std::int64_t cell;
    int entry;
    const char* text;
  };
  const Board boards[] = {
      {745, 80, "(GALLERIA )(APPENNINO)(Km 18+510)"},
      {1406, 79, "(VIADOTTO)(SETTA   )"},
      {1452, 78, "(GALLERIA   )(MONTE ADONE)(Km 7+135   )"},
  };
  for (const Board& b : boards) {
    EXPECT_EQ(m.cell(b.cell).type, kIndicationBoard) << "cell " << b.cell;
    EXPECT_EQ(m.cell(b.cell).word1, b.entry) << "cell " << b.cell;
    // The board cell's word1 names the header entry that holds its text.
    EXPECT_EQ(m.header[b.entry].text, b.text);
    // Only the text of a board's entry is set.
    HeaderEntry text_only;
    text_only.text = b.text;
    EXPECT_EQ(m.header[b.entry], text_only);
  }
  // Only three boards exist, so entry 77, the next one down, stays empty.
  EXPECT_EQ(m.header[77], HeaderEntry{});
  int type14 = 0;
  for (const TrackCell& cell : m.track) type14 += cell.type == kIndicationBoard;
  // No cell other than the three boards has the indication-board type.
  EXPECT_EQ(type14, 3);
}

TEST_F(EmbeddedLine, GradientFieldFollowsTheGradientTable) {
  const ScenarioModel& m = model();
  // Cell ranges worked out from the gradient points: the point at p fills up
  // to cell r(p / 50) - 1 with the gradient in force before it (+ 100).
  struct Span {
    std::int64_t first, last;
    int value;
  };
  const Span spans[] = {
      {0, 39, 102},       // 0 -> 2 until 2000
      {40, 69, 100},      // 2000 -> 0 until 3500
      {70, 75, 105},      // 3500 -> 5 until 3800
      {76, 150, 103},     // 3800 -> 3 until 7550
      {937, 1027, 103},   // 46850 -> 3 until 51400
      {1028, 1114, 99},   // 51400 -> -1 until 55750
      {1635, 1799, 89},   // 81750 -> -11 until 90000
      {1906, 1931, 98},   // 95300 -> -2 until 96600
      {1932, 2077, 100},  // 96600 -> 0, to the end of the fill
      {2078, 2080, 0},    // the last three cells are never filled
  };
  // Cells between the listed spans are not checked.
  for (const Span& s : spans) {
    EXPECT_EQ(gradient_mismatches(m, s.first, s.last, s.value), "")
        << "cells " << s.first << " to " << s.last << " should be " << s.value;
  }
}

TEST_F(EmbeddedLine, MountainKindsAndMarkers) {
  const ScenarioModel& m = model();
  // mountain_starts and mountain_ends are indexed from 1, so index 28 is the last of the 28 spans.
  EXPECT_EQ(m.mountain_count, 28);
  EXPECT_EQ(m.mountain_starts[1], 18800);
  EXPECT_EQ(m.mountain_ends[28], 86650);
  // 18800-18850 kind 2 is cell 376; 18900-19100 begins 50 m after it: kind 3.
  EXPECT_EQ(m.cell(375).mountain_kind, 0);
  EXPECT_EQ(m.cell(376).mountain_kind, 2);
  EXPECT_EQ(m.cell(377).mountain_kind, 0);
  for (std::int64_t c = 378; c <= 381; ++c) EXPECT_EQ(m.cell(c).mountain_kind, 3) << "cell " << c;
  EXPECT_EQ(m.cell(382).mountain_kind, 0);
  // 21250-22250 kind 12: kind 2 on cells 425 to 444, a marker on every fourth.
  EXPECT_EQ(m.cell(424).mountain_kind, 0);
  EXPECT_EQ(m.cell(445).mountain_kind, 0);
  for (std::int64_t c = 425; c <= 444; ++c) {
    EXPECT_EQ(m.cell(c).mountain_kind, 2) << "cell " << c;
    // A marker falls on every fourth cell of the span: 428, 432, 436, 440, 444.
    const bool marker = (c - 425 + 1) % 4 == 0;
    EXPECT_EQ(m.cell(c).type, marker ? kMountainMarker : kEmptyCell) << "cell " << c;
  }
  // 37250-55750 kind 11: kind 1 from cell 745; the indication board on its
  // first cell stays, and cell 748 is its first marker.
  EXPECT_EQ(m.cell(745).mountain_kind, 1);
  EXPECT_EQ(m.cell(745).type, kIndicationBoard);
  EXPECT_EQ(m.cell(748).type, kMountainMarker);
  EXPECT_EQ(m.cell(1114).mountain_kind, 1);
  EXPECT_EQ(m.cell(1115).mountain_kind, 0);
}

TEST_F(EmbeddedLine, SpeedBoardWords) {
  const ScenarioModel& m = model();
  struct Board {
    std::int64_t cell;
    std::int16_t w1, w2, w3, w4;
  };
  const Board boards[] = {
      {21, 2100, 2300, 2400, 0},     // 1000: 105 115 120, no second side
      {295, 2200, 2300, 2400, 20},   // 14700: 110 115 120 stripes 2, empty second side
      {337, 2222, 2323, 2424, 0},    // 16800: 110 115 120 on both sides
      {1084, 2222, 2424, 2525, 22},  // 54150: on a mountain marker, which it replaces
      {1203, 2525, 2726, 2828, 0},   // 60100: vbs 135, vbd 130
  };
  for (const Board& b : boards) {
    const TrackCell& cell = m.cell(b.cell);
    EXPECT_EQ(cell.type, kSpeedBoard) << "cell " << b.cell;
    EXPECT_EQ(cell.word1, b.w1) << "cell " << b.cell;
    EXPECT_EQ(cell.word2, b.w2) << "cell " << b.cell;
    EXPECT_EQ(cell.word3, b.w3) << "cell " << b.cell;
    EXPECT_EQ(cell.word4, b.w4) << "cell " << b.cell;
  }
  // The speed board replaced the marker's type but kept the cell's mountain kind.
  EXPECT_EQ(m.cell(1084).mountain_kind, 1);
  int boards6 = 0;
  for (const TrackCell& cell : m.track) boards6 += cell.type == kSpeedBoard;
  // 23 speed boards in the whole track.
  EXPECT_EQ(boards6, 23);
}

// The same description with other line ends reads into the same model.
TEST_F(EmbeddedLine, LfAndCrOnlyFilesReadTheSame) {
  const ScenarioModel& crlf = model();
  for (const char* end : {"\n", "\r"}) {
    SCOPED_TRACE(end[0] == '\n' ? "LF" : "CR");
    const std::string text = replace_all(test::embedded_line_text(), "\r\n", end);
    // No CRLF may remain, so every line end really was changed.
    ASSERT_EQ(text.find("\r\n"), std::string::npos);
    const test::Parsed p = parse(text.c_str(), kPlainTrain);
    EXPECT_EQ(p.model.error_code, 0);
    EXPECT_TRUE(p.model.track == crlf.track);
    EXPECT_TRUE(p.model.header == crlf.header);
    EXPECT_TRUE(p.model.grid.x == crlf.grid.x);
    EXPECT_TRUE(p.model.grid.y == crlf.grid.y);
    EXPECT_EQ(p.model.mountain_starts, crlf.mountain_starts);
    EXPECT_EQ(p.model.mountain_ends, crlf.mountain_ends);
  }
}

// ---- The general section -------------------------------------------------------

// Keywords of the general section other than the length match lower-case
// letters only; "[GENERALE]", the length and the body keywords any case.
TEST(LineGeneralSection, ExactCaseAndAnyCaseKeywords) {
  // Mixed-case keywords test which ones are matched exactly and which in any case.
  const std::string line = lines({
      "[GENERALE]",
      "LUNGHEZZA Percorso, 10000",
      "Progressiva chilometrica uno, 100, 200, 0",
      "progressiva chilometrica due, 300, 400, 0",
      "Sfondo uno, 5",
      "sfondo tre, 6",
      "RIPETIZIONE SEGNALI 4 codici, 1000, 2000",
      "[pendenze]",
      "PENDENZA, 0, 3",
      "Pendenza, 500, 0",
      "[fine]",
  });
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  const auto& h = p.model.header;
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.track_upper, kU);
  // Only "due" was read: it is the one triple, ordered into three.
  EXPECT_EQ(h[kProgressiveThree].number1, 300);
  EXPECT_EQ(h[kProgressiveThree].number2, 400);
  EXPECT_EQ(h[kProgressiveTwo], HeaderEntry{});
  EXPECT_EQ(h[kProgressiveOne], HeaderEntry{});
  EXPECT_EQ(h[kLineEntry].number1, 0);
  // "Sfondo uno" is ignored for its capital, while "sfondo tre" sets number2.
  EXPECT_EQ(h[kLineEntry].number2, 6);
  // The upper-case repetition line is not recognised, so all three fields stay 0.
  EXPECT_EQ(h[kRepetitionEntry].number1, 0);
  EXPECT_EQ(h[kRepetitionEntry].number2, 0);
  EXPECT_EQ(h[kRepetitionEntry].number3, 0);
  // "PENDENZA, 0, 3" is read, and the point at 500 ends it at cell 500 / 50 = 10. The
  // lower-case-insensitive "Pendenza, 500, 0" then gives 100.
  EXPECT_EQ(gradient_mismatches(p.model, 0, 9, 103), "");
  EXPECT_EQ(gradient_mismatches(p.model, 10, kU - 3, 100), "");
}

TEST(LineGeneralSection, EverythingBeforeGeneraleIsIgnored) {
  // Both lines come before "[generale]": neither the background value nor the length 500 is taken.
  const std::string line = "sfondo uno, 7\r\nlunghezza percorso, 500\r\n" + kGeneral + "[fine]\r\n";
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.header[kLineEntry].number1, 0);
  EXPECT_EQ(p.model.header[kTrainEntry].number2, 10000);
}

// One repetition line: its keyword token, the two numbers after it, and the code count expected in
// number3.
struct RepetitionCase {
  const char* token;
  int start, end, count;
};

TEST(LineGeneralSection, RepetitionCodeCount) {
  const RepetitionCase cases[] = {
      {"ripetizione segnali 4 codici", 1050, 95500, 4}, {"ripetizione segnali 9 codici", 1050, 95500, 9},
      {"ripetizione segnali 9 o 4", 1050, 95500, 4},  // "4" wins
      {"ripetizione segnali 9 codici", 1050, 0, 0},   // no repetition
      {"ripetizione segnali 4", -50, 100, 4},
  };
  for (const RepetitionCase& c : cases) {
    SCOPED_TRACE(c.token);
    const std::string line =
        kGeneral +
        lines({std::string(c.token) + ", " + std::to_string(c.start) + ", " + std::to_string(c.end), "[fine]"});
    const test::Parsed p = parse(line.c_str(), kPlainTrain);
    const HeaderEntry& e = p.model.header[kRepetitionEntry];
    EXPECT_EQ(p.model.error_code, 0);
    EXPECT_EQ(e.number1, c.start);
    EXPECT_EQ(e.number2, c.end);
    EXPECT_EQ(e.number3, c.count);
  }
}

// Up to ten comment tokens in a row are passed over; the token read in place
// of the tenth is interpreted even when it is itself a comment.
TEST(LineGeneralSection, TenCommentTokensInARow) {
  const struct {
    int comments;
    int background;
  } cases[] = {{0, 0}, {9, 0}, {10, 9}, {11, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.comments) + " comments");
    std::string line = kGeneral;
    for (int i = 0; i < c.comments; ++i) line += "- nota " + std::to_string(i) + "\r\n";
    line += "-sfondo uno, 9\r\n[fine]\r\n";
    const test::Parsed p = parse(line.c_str(), kPlainTrain);
    EXPECT_EQ(p.model.error_code, 0);
    EXPECT_EQ(p.model.header[kLineEntry].number1, c.background);
  }
}

// A token starting with "-" never ends the section, brackets or not.
TEST(LineGeneralSection, CommentWithBracketsDoesNotEndTheSection) {
  std::string line = kGeneral;
  // Ten bare "-" tokens, so "-[nota]" is the token interpreted in place of the tenth. It still
  // does not end the section.
  for (int i = 0; i < 10; ++i) line += "-\r\n";
  line += lines({"-[nota]", "sfondo uno, 4", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.header[kLineEntry].number1, 4);
}

TEST(LineGeneralSection, SectionEndsAtTheFirstBracketedToken) {
  // "[curve]" ends the general section, so the "sfondo uno" after it is not read there.
  const std::string line = kGeneral + lines({"[curve]", "sfondo uno, 4", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.header[kLineEntry].number1, 0);
}

// The comment replacements carry no end test: the one that is the last field
// is interpreted, and one read at the end of the file is a run-time failure.
TEST(LineGeneralSection, CommentReplacementsAreNotEndTested) {
  const test::Parsed last = parse((kGeneral + "-c,sfondo uno").c_str(), kPlainTrain);
  EXPECT_EQ(last.model.error_code, kRunTimeFailure);
  EXPECT_EQ(last.model.fault_source.line, 3);

  const test::Parsed beyond = parse((kGeneral + "-a,-b").c_str(), kPlainTrain);
  EXPECT_EQ(beyond.model.error_code, kRunTimeFailure);
  EXPECT_EQ(beyond.model.fault_source.line, 3);
}

TEST(LineGeneralSection, LastTokenOfTheFileIsNotInterpreted) {
  // Without a value after it, the last token changes nothing.
  const test::Parsed p = parse((kGeneral + "sfondo uno").c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.track_upper, kU);
  EXPECT_EQ(p.model.header[kLineEntry].number1, 0);
}

TEST(LineGeneralSection, KeywordLineAtTheVeryEndIsTaken) {
  // The length line has no line end, yet the track is made. The fill then leaves the last three
  // cells at 0.
  const test::Parsed p = parse("[generale]\r\nlunghezza percorso, 10000", kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.track_upper, kU);
  EXPECT_EQ(gradient_mismatches(p.model, 0, kU - 3, 100), "");
  EXPECT_EQ(gradient_mismatches(p.model, kU - 2, kU, 0), "");
  EXPECT_FALSE(line_file_left(p));
  EXPECT_FALSE(train_file_left(p));
}

// A second length line replaces the track.
TEST(LineGeneralSection, SecondLengthLineReplacesTheTrack) {
  // The second line wins: 3000 + 7000 = 10000 m, 200 as the upper cell, 201 cells and 10001
  // points. Entry number2 records 3000.
  const std::string line = lines({"[generale]", "lunghezza percorso, 97000", "lunghezza percorso, 3000", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.route_length, 10000);
  EXPECT_EQ(p.model.track_upper, 200);
  EXPECT_EQ(p.model.track.size(), 201u);
  EXPECT_EQ(p.model.grid.points(), 10001u);
  EXPECT_EQ(p.model.header[kTrainEntry].number2, 3000);
}

TEST(LineGeneralSection, ZeroLengthGivesTheExtensionOnly) {
  // A length of 0 leaves only the 7000 m extension: 7000 / 50 + 1 = 141 cells.
  const test::Parsed p = parse("[generale]\r\nlunghezza percorso, 0\r\n[fine]\r\n", kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.route_length, 7000);
  EXPECT_EQ(p.model.track.size(), 141u);
}

// ---- The body ------------------------------------------------------------------

TEST(LineBody, FirstGradientAtZeroWritesNothing) {
  // The point at 0 writes no cell itself. The point at 300 fills cells 0 to 5 (300 / 50 = 6) with
  // 100 + 2.
  const std::string line = kGeneral + lines({"[pendenze]", "pendenza, 0, 2", "pendenza, 300, 0", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(gradient_mismatches(p.model, 0, 5, 102), "");
  EXPECT_EQ(gradient_mismatches(p.model, 6, kU - 3, 100), "");
  EXPECT_EQ(gradient_mismatches(p.model, kU - 2, kU, 0), "");
}

TEST(LineBody, CellsBeforeTheFirstGradientPointHoldGradientZero) {
  // Cells before position 250 get gradient 0, stored as 100. From cell 5 on, -4 is stored as 96.
  const std::string line = kHead + lines({"pendenza, 250, -4", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(gradient_mismatches(p.model, 0, 4, 100), "");
  EXPECT_EQ(gradient_mismatches(p.model, 5, kU - 3, 96), "");
}

// A second point at the same position still writes the one cell at the fill index.
TEST(LineBody, SamePositionTwiceWritesOneMoreCell) {
  // The first 500 fills cells 0 to 9 with 101. The second 500 writes only cell 10, with 102. The
  // fill after the body writes 103 from cell 11.
  const std::string line = kHead + lines({"pendenza, 0, 1", "pendenza, 500, 2", "pendenza, 500, 3", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(gradient_mismatches(p.model, 0, 9, 101), "");
  EXPECT_EQ(p.model.cell(10).gradient, 102);
  EXPECT_EQ(gradient_mismatches(p.model, 11, kU - 3, 103), "");
}

TEST(LineBody, GradientLimitsFitTheField) {
  // 155 + 100 = 255 and -100 + 100 = 0 are the two ends of the field. Each point holds until the
  // next: cells 0-1, 2-3, then 4 on.
  const std::string line = kHead + lines({"pendenza, 0, 155", "pendenza, 100, -100", "pendenza, 200, 0", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.cell(0).gradient, 255);
  EXPECT_EQ(p.model.cell(1).gradient, 255);
  EXPECT_EQ(p.model.cell(2).gradient, 0);
  EXPECT_EQ(p.model.cell(3).gradient, 0);
  EXPECT_EQ(p.model.cell(4).gradient, 100);
}

// A comment token skips only its own field; in the body at most two in a row.
TEST(LineBody, CommentTokens) {
  const struct {
    const char* label;
    const char* body;
    bool gradient_read;
  } cases[] = {
      {"one comment", "-commento, pendenza, 100, 3", true},
      {"second comment holds the keyword", "-a, -pendenza, 100, 3", false},
      {"third in a row is taken", "-a, -b, -pendenza, 100, 3", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string line = kGeneral + lines({"[pendenze]", c.body, "[fine]"});
    const test::Parsed p = parse(line.c_str(), kPlainTrain);
    EXPECT_EQ(p.model.error_code, 0);
    // The point at 100 starts at cell 2, so cells 0 and 1 always stay 100.
    EXPECT_EQ(gradient_mismatches(p.model, 0, 1, 100), "");
    EXPECT_EQ(gradient_mismatches(p.model, 2, kU - 3, c.gradient_read ? 103 : 100), "");
  }
}

TEST(LineBody, LastTokenOfTheFileIsNotInterpreted) {
  // Each last token is left unread: a keyword without values, or comments.
  for (const char* last : {"pendenza", "montagna", "-a,-b", "-a,pendenza"}) {
    SCOPED_TRACE(last);
    // The point at 500 is applied by the fill after the body, so cells from 10 onward read 101 in
    // every case.
    const std::string line = kGeneral + lines({"[pendenze]", "pendenza, 500, 1"}) + last;
    const test::Parsed p = parse(line.c_str(), kPlainTrain);
    EXPECT_EQ(p.model.error_code, 0);
    EXPECT_EQ(gradient_mismatches(p.model, 10, kU - 3, 101), "");
  }
}

TEST(LineBody, KeywordLineAtTheVeryEndIsTaken) {
  // The board line is the last line and has no line end. It is still stored at cell 21 and entry
  // 80.
  const std::string line = kHead + "pendenza, 500, 1\r\ncartello_indicatore, 1000, FINE";
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(gradient_mismatches(p.model, 10, kU - 3, 101), "");
  EXPECT_EQ(p.model.cell(21).type, kIndicationBoard);
  EXPECT_EQ(p.model.header[80].text, "FINE");
}

// Every test that matches the token acts, each reading its own values.
TEST(LineBody, EveryMatchingKeywordActs) {
  // "pendenza curvad4" matches both keywords. The gradient takes 100 and 3, and the curve takes
  // 200 and 10.
  const std::string line = kHead + lines({"pendenza curvad4, 100, 3, 200, 10", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.cell(2).gradient, 103);
  EXPECT_EQ(p.model.grid.x[201].value, 0.001);
  EXPECT_EQ(p.model.grid.x[200].value, 0.0);
}

TEST(LineBody, ABoardTextTooLongForItsRecordIsARunTimeFailureAndNothingOfTheBoardIsStored) {
  for (const std::size_t length : {kLongestText + 1, std::size_t{65536}}) {
    SCOPED_TRACE(length);
    const std::string line =
        kHead + lines({"cartello_indicatore, 1000, " + std::string(length, 'T'), "pendenza, 500, 1", "[fine]"});
    const test::Parsed p = parse(line.c_str(), kPlainTrain);
    EXPECT_EQ(p.model.error_code, kRunTimeFailure);
    EXPECT_EQ(p.model.fault_source.line, 4);
    EXPECT_EQ(p.model.cell(21).type, kEmptyCell);
    EXPECT_EQ(p.model.header[80].text, "");
    for (const HeaderEntry& e : p.model.header) EXPECT_LE(e.text.size(), kLongestText);
  }
  // The longest text is kept whole, and so is a quoted one.
  for (const std::string& field : {std::string(kLongestText, 'T'), '"' + std::string(kLongestText, 'T') + '"'}) {
    const std::string line = kHead + lines({"cartello_indicatore, 1000, " + field, "[fine]"});
    const test::Parsed p = parse(line.c_str(), kPlainTrain);
    EXPECT_EQ(p.model.error_code, 0);
    EXPECT_EQ(p.model.header[80].text, std::string(kLongestText, 'T'));
  }
}

TEST(LineBody, BoardTextKeepsInnerBlanksAndIsCutAtAComma) {
  // Leading blanks before the text are dropped and the inner ones kept. The second board's text
  // stops at the comma, and the rest of that line is read as more tokens.
  const std::string line = kHead + lines({"cartello_indicatore,  1000,   (A  B)(C   )",
                                          "cartello_indicatore, 2000, UNO, pendenza, 0, 5", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.header[80].text, "(A  B)(C   )");
  EXPECT_EQ(p.model.header[79].text, "UNO");
  // The second board, at 2000, is on cell 41 and uses the next entry down.
  EXPECT_EQ(p.model.cell(41).word1, 79);
  // The rest of the line was read as tokens: a gradient point at 0.
  EXPECT_EQ(p.model.cell(0).gradient, 105);
}

// Board keywords by containment, any case: "indicat" with "cartello" for an
// indication board, "indicatori_v" for a speed board.
TEST(LineBody, BoardKeywords) {
  // The positions 1000 to 4000 land on cells 21, 41, 61 and 81. "cartello" without "indicat" and
  // "indicatori" without "_v" match no board keyword.
  const std::string line = kHead + lines({
                                       "cartello, 1000, SOLO",
                                       "CARTELLO indicatore, 2000, UNO",
                                       "INDICATORI_V, 3000, 100, , , 0, , , , 0",
                                       "indicatori, 4000, 100",
                                       "[fine]",
                                   });
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.cell(21).type, kEmptyCell);
  EXPECT_EQ(p.model.cell(41).type, kIndicationBoard);
  EXPECT_EQ(p.model.header[80].text, "UNO");
  EXPECT_EQ(p.model.cell(61).type, kSpeedBoard);
  EXPECT_EQ(p.model.cell(81).type, kEmptyCell);
}

// A later board replaces a mountain marker; a later span keeps a board.
TEST(LineBody, BoardsAndMountainMarkers) {
  // The span's kind 12 gives mountain kind 2 with a marker on every fourth cell. The marker on
  // cell 3 does not replace the board already there, while the later board on cell 7 replaces that
  // marker.
  const std::string line = kHead + lines({
                                       "cartello_indicatore, 100, PRIMA",  // cell 3
                                       "montagna, 0, 1000, 12",            // cells 0 to 19, markers 3, 7, ...
                                       "cartello_indicatore, 300, DOPO",   // cell 7, a marker
                                       "[fine]",
                                   });
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.cell(3).type, kIndicationBoard);
  EXPECT_EQ(p.model.cell(3).word1, 80);
  EXPECT_EQ(p.model.cell(7).type, kIndicationBoard);
  EXPECT_EQ(p.model.cell(7).word1, 79);
  EXPECT_EQ(p.model.cell(11).type, kMountainMarker);
  for (std::int64_t c : {3, 7, 11}) EXPECT_EQ(p.model.cell(c).mountain_kind, 2) << "cell " << c;
}

// Positions on the edges of the range test and below the start.
TEST(LineBody, PositionsThatAreStillOnTheTrack) {
  // The lower limits are -25 for a span and -75 for a board, since -26 and -76 fail. The upper
  // limit is 16900, since 16901 fails. The gradient and curve points before 0 are accepted here
  // too.
  const std::string line = kHead + lines({
                                       "pendenza, -500, 3",
                                       "curvad4, -100, 50",
                                       "montagna, -25, 100, 2",
                                       "indicatori_vmax, -75, 100, , , 0, , , , 0",
                                       "cartello_indicatore, 16900, FINE",
                                       "montagna, 16900, 17050, 1",
                                       "curvad4, 16900, 100",
                                       "pendenza, 16900, 0",
                                       "[fine]",
                                   });
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, 0);
  // The speed board at -75 lands on cell 0.
  EXPECT_EQ(p.model.cell(0).type, kSpeedBoard);
  EXPECT_EQ(p.model.cell(0).word1, 2000);
  EXPECT_EQ(p.model.cell(0).mountain_kind, 2);
  EXPECT_EQ(p.model.cell(1).mountain_kind, 2);
  EXPECT_EQ(p.model.cell(kU - 1).type, kIndicationBoard);  // r(16900 / 50 + 1) = 339
  EXPECT_EQ(p.model.cell(kU).mountain_kind, 1);            // r(17050 / 50 - 1) = 340
  EXPECT_EQ(gradient_mismatches(p.model, 0, kU - 3, 103), "");
  EXPECT_EQ(p.model.cell(kU - 2).gradient, 100);
  EXPECT_EQ(p.model.grid.x[17000].kind, ValueKind::kReal);
}

// Without the compile flag there is no grid and curve lines are not keywords.
TEST(LineBody, CurvesNeedTheCompileFlag) {
  const std::string line = kHead + lines({"curva, 100, 50", "curvad4, 16000, 5000", "[fine]"});
  // compile_flag 0 leaves the grid empty, and even "curva" without a class is not a fault.
  const test::Parsed p = parse(line.c_str(), kPlainTrain, 0);
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.grid.points(), 0u);
  EXPECT_EQ(p.model.track_upper, kU);
}

// A position beyond the track ends only the body: the gradient fill after the
// body and the train half still run.
TEST(LineBody, BeyondTheTrackEndsOnlyTheBody) {
  // The line with 16901 ends the body, so "pendenza, 500, 7" is never read and 104 fills from cell
  // 0.
  const std::string line = kHead + lines({"pendenza, 0, 4", "pendenza, 16901, 1", "pendenza, 500, 7", "[fine]"});
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  EXPECT_EQ(p.model.error_code, kBeyondTrack);
  EXPECT_EQ(p.model.error_position, 16901);
  EXPECT_EQ(gradient_mismatches(p.model, 0, kU - 3, 104), "");
  // The speed limit and adhesion come from the train description, read after the failed body.
  EXPECT_EQ(p.model.cell(0).speed_limit, 20);
  EXPECT_EQ(p.model.cell(0).adhesion, 100);
  EXPECT_EQ(p.model.grid.x[16998].kind, ValueKind::kReal);
  EXPECT_EQ(p.model.grid.x[16999].kind, ValueKind::kEmpty);
}

// ---- Faults --------------------------------------------------------------------

constexpr std::int32_t kUnset = -4242;  // error position before the parse

struct FaultCase {
  const char* label;
  std::optional<std::string> line;  // nothing: no line description
  int code;
  std::int32_t position;  // kUnset: left as it was
  // Lines are counted from 1. The value is 0 when there is no description.
  int source_line;
  // Whether the train description file is still in the folder after the parse.
  bool train_file_left;
};

// GoogleTest uses this to show a failing case by its label instead of its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.label; }

std::string many_boards(int count) {
  std::string text = kGeneral + "[indicazioni]\r\n";
  for (int i = 0; i < count; ++i) {
    text += "cartello_indicatore, " + std::to_string(100 * i) + ", B" + std::to_string(i) + "\r\n";
  }
  return text + "[fine]\r\n";
}

std::string many_mountains(int count) {
  std::string text = kGeneral + "[montagne]\r\n";
  for (int i = 0; i < count; ++i) {
    text += "montagna, " + std::to_string(200 * i) + ", " + std::to_string(200 * i + 50) + ", 2\r\n";
  }
  return text + "[fine]\r\n";
}

// A speed board at 1000, on cell 21, with nothing on its second side.
const std::string kBoard = "indicatori_vmax, 1000, 100, , , 0, , , , 0";

// Each case gives the expected code, position and source line of one fault. kUnset means the parse
// leaves error_position untouched for that fault.
const FaultCase kFaultCases[] = {
    {"NoLineDescription", std::nullopt, kNoLineDescription, kUnset, 0, true},
    {"GeneraleAsTheLastField", "x\r\n[generale]", kNoGeneralSection, kUnset, 2, true},
    {"GeneraleAsTheLastLine", "x\r\n[generale]\r\n", kNoGeneralSection, kUnset, 2, true},
    {"NoGenerale", "lunghezza percorso, 100\r\n[fine]\r\n", kNoGeneralSection, kUnset, 2, true},
    {"OnlyALineEnd", "\r\n", kNoGeneralSection, kUnset, 1, true},
    {"LengthAboveMillion", lines({"[generale]", "lunghezza percorso, 1000001", "[fine]"}), kLineTooLong, kUnset, 2,
     true},
    {"LengthBelowZero", lines({"[generale]", "lunghezza percorso, -1", "[fine]"}), kLineTooLong, kUnset, 2, true},
    {"RepetitionStartNotMultiple", kGeneral + lines({"ripetizione segnali 4 codici, 1040, 95500", "[fine]"}),
     kRepetitionStartNotMultiple, kUnset, 3, true},
    {"RepetitionEndNotMultiple", kGeneral + lines({"ripetizione segnali 4 codici, 1050, 95510", "[fine]"}),
     kRepetitionEndNotMultiple, kUnset, 3, true},
    {"RepetitionWithoutCodeCount", kGeneral + lines({"ripetizione segnali codici, 1050, 95500", "[fine]"}),
     kRepetitionWithoutCodes, kUnset, 3, true},
    {"GradientBeyondTrack", kGeneral + lines({"[pendenze]", "pendenza, 16901, 1", "[fine]"}), kBeyondTrack, 16901, 4,
     false},
    {"CurveBeyondTrack", kGeneral + lines({"[curve]", "curvad4, 16901, 1000", "[fine]"}), kBeyondTrack, 16901, 4,
     false},
    {"MountainBeyondTrack", kGeneral + lines({"[montagne]", "montagna, 16901, 16950, 2", "[fine]"}), kBeyondTrack,
     16901, 4, false},
    {"SpeedBoardBeyondTrack", kGeneral + lines({"[cartelli]", "indicatori_vmax, 16901, 100, , , 0, , , , 0", "[fine]"}),
     kBeyondTrack, 16901, 4, false},
    {"IndicationBoardBeyondTrack", kGeneral + lines({"[indicazioni]", "cartello_indicatore, 16901, TESTO", "[fine]"}),
     kBeyondTrack, 16901, 4, false},
    {"MountainBeforeTheStart", kGeneral + lines({"[montagne]", "montagna, -26, 100, 2", "[fine]"}), kBeyondTrack, -26,
     4, false},
    {"SpeedBoardBeforeTheStart",
     kGeneral + lines({"[cartelli]", "indicatori_vmax, -76, 100, , , 0, , , , 0", "[fine]"}), kBeyondTrack, -76, 4,
     false},
    {"IndicationBoardBeforeTheStart", kGeneral + lines({"[indicazioni]", "cartello_indicatore, -76, TESTO", "[fine]"}),
     kBeyondTrack, -76, 4, false},
    {"CurveWithoutClass", kGeneral + lines({"[curve]", "curva, 100, 50", "[fine]"}), kCurveWithoutClass, kUnset, 4,
     true},
    {"RoutePlanOverrun",
     lines({"[generale]", "lunghezza percorso, 1000000", "[curve]", "curvad4, 999000, 1000", "[fine]"}),
     kCurveWithoutClass, kUnset, 4, true},
    {"SpeedBoardOnIndicationBoard",
     kGeneral + lines({"[cartelli]", "cartello_indicatore, 1000, TESTO", "indicatori_vmax, 1010, 100, , , 0, , , , 0",
                       "[fine]"}),
     kSpeedBoardOccupied, 1010, 5, true},
    {"SpeedBoardOnSpeedBoard",
     kGeneral + lines({"[cartelli]", kBoard, "indicatori_vmax, 990, 100, , , 0, , , , 0", "[fine]"}),
     kSpeedBoardOccupied, 990, 5, true},
    {"IndicationBoardOnSpeedBoard",
     kGeneral + lines({"[cartelli]", kBoard, "cartello_indicatore, 1020, TESTO", "[fine]"}), kIndicationBoardOccupied,
     1020, 5, true},
    {"LettersInANumber", kGeneral + lines({"[pendenze]", "pendenza, 1x0, 3", "[fine]"}), kRunTimeFailure, kUnset, 4,
     false},
    {"DecimalLength", lines({"[generale]", "lunghezza percorso, 97.5", "[fine]"}), kRunTimeFailure, kUnset, 2, false},
    {"ValueWantedAfterTheEnd", kHead + "pendenza, 100,", kRunTimeFailure, kUnset, 4, false},
    {"NoLengthLine", lines({"[generale]", "sfondo uno, 1", "[pendenze]", "pendenza, 0, 1", "[fine]"}), kRunTimeFailure,
     kUnset, 3, false},
    {"GradientFillBeyondTheTrack",
     kGeneral + lines({"[pendenze]", "pendenza, 16900, 0", "pendenza, 16900, 0", "pendenza, 16900, 0",
                       "pendenza, 16900, 0", "pendenza, 16900, 0", "[fine]"}),
     kRunTimeFailure, kUnset, 8, false},
    {"EmptyFile", "", kRunTimeFailure, kUnset, 1, false},
    {"EightySecondBoard", many_boards(82), kTooManyBoards, 8100, 85, true},
    {"CurveBeyondTheRoute", kGeneral + lines({"[curve]", "curvad4, 16000, 1001", "[fine]"}), kCurveBeyondRoute, 16000,
     4, true},
    {"EightyFirstMountain", many_mountains(81), kMountainOutOfBounds, 16000, 84, true},
    // Where two faults meet, the one tested first wins.
    {"NoClassDigitBeforeCurveBeyondRoute", kGeneral + lines({"[curve]", "curva, 16000, 1001", "[fine]"}),
     kCurveWithoutClass, kUnset, 4, true},
    {"MountainBeyondTrackBeforeEndBeyondU", kGeneral + lines({"[montagne]", "montagna, 16901, 17200, 2", "[fine]"}),
     kBeyondTrack, 16901, 4, false},
    {"OccupiedCellBeforeTooManyBoards", many_boards(81) + "cartello_indicatore, 0, B81\r\n", kIndicationBoardOccupied,
     0, 86, true},
    {"MountainEndBeyondU", kGeneral + lines({"[montagne]", "montagna, 100, 17100, 2", "[fine]"}), kMountainOutOfBounds,
     100, 4, true},
};

// Like test::parse, with a known error position beforehand.
test::Parsed parse_from(const std::optional<std::string>& line, std::int32_t compile_flag = 1) {
  const ScenarioIdentity id = test::test_identity();
  // A missing line passes nullptr, so folder_with receives no line description text.
  test::Parsed p{ScenarioModel{}, test::folder_with(id, line ? line->c_str() : nullptr, kPlainTrain)};
  p.model.identity = id;
  p.model.compile_flag = compile_flag;
  // A known value is set first, so a test can tell whether the parse wrote a position.
  p.model.error_position = kUnset;
  // memorizza_dati reads both descriptions from the folder into the model.
  memorizza_dati(p.model, p.folder);
  return p;
}

class LineFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LineFaults, CodePositionSourceAndFilesLeft) {
  const FaultCase& c = GetParam();
  const test::Parsed p = parse_from(c.line);
  EXPECT_EQ(p.model.error_code, c.code);
  EXPECT_EQ(p.model.error_position, c.position);
  // Only a missing description names no file. Every other fault is on the line description.
  EXPECT_EQ(p.model.fault_source.file,
            c.code == kNoLineDescription ? FaultSource::File::kNone : FaultSource::File::kLine);
  EXPECT_EQ(p.model.fault_source.line, c.source_line);
  // The line description file is gone after every case, failed or not.
  EXPECT_FALSE(line_file_left(p));
  EXPECT_EQ(train_file_left(p), c.train_file_left);
}

INSTANTIATE_TEST_SUITE_P(LineParser, LineFaults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(LineFaultEffects, MissingLineDescriptionCreatesNothing) {
  const test::Parsed p = parse_from(std::nullopt);
  EXPECT_FALSE(p.model.has_track());
  EXPECT_EQ(p.model.grid.points(), 0u);
  // The identity's texts are still in the header even though no line was read.
  EXPECT_EQ(p.model.header[kLineEntry].text, "Prova");
  EXPECT_EQ(p.model.header[kRepetitionEntry].text, "42");
  // Only one file is left in the folder.
  EXPECT_EQ(p.folder.files().size(), 1u);
}

TEST(LineFaultEffects, RefusedLengthIsStoredButMakesNoTrack) {
  const test::Parsed p = parse_from(lines({"[generale]", "lunghezza percorso, 1000001", "[fine]"}));
  EXPECT_FALSE(p.model.has_track());
  // The length that was refused is still recorded in the header.
  EXPECT_EQ(p.model.header[kTrainEntry].number2, 1000001);
}

TEST(LineFaultEffects, NoLengthWithoutCompileFlagFailsAtTheFirstPosition) {
  const test::Parsed p =
      parse_from(lines({"[generale]", "sfondo uno, 1", "[pendenze]", "pendenza, 0, 1", "[fine]"}), 0);
  EXPECT_EQ(p.model.error_code, kRunTimeFailure);
  EXPECT_EQ(p.model.fault_source.line, 4);
  EXPECT_FALSE(train_file_left(p));
}

TEST(LineFaultEffects, NoLengthAndNoBodyFailsAfterTheBody) {
  // Nothing follows the general section, and the missing length still fails, with no track made.
  const test::Parsed p = parse_from(lines({"[generale]", "sfondo uno, 1"}), 0);
  EXPECT_EQ(p.model.error_code, kRunTimeFailure);
  EXPECT_FALSE(p.model.has_track());
}

// Three points at the last position fill the track up to cell U; the fill
// after the body then needs one cell more and the description is refused.
TEST(LineFaultEffects, GradientFillStopsAtCellU) {
  std::string body;
  // 16900 / 50 = 338. Each point at that position writes one more cell, so three of them reach
  // cell U = 340.
  for (int i = 0; i < 3; ++i) body += "pendenza, 16900, 0\r\n";
  const test::Parsed three = parse_from(kHead + body + "[fine]\r\n");
  EXPECT_EQ(three.model.error_code, 0);
  EXPECT_EQ(gradient_mismatches(three.model, 0, kU, 100), "");

  const test::Parsed four = parse_from(kHead + body + "pendenza, 16900, 0\r\n[fine]\r\n");
  EXPECT_EQ(four.model.error_code, kRunTimeFailure);
  // The fourth point fails, but the cells already written keep 100.
  EXPECT_EQ(gradient_mismatches(four.model, 0, kU, 100), "");
}

// A gradient whose field value would leave 0 to 255 fails when it is stored:
// at the next gradient point, or in the fill after the body.
TEST(LineFaultEffects, GradientOutsideTheFieldFailsWhenStored) {
  for (const char* points : {"pendenza, 0, 156\r\npendenza, 100, 0\r\n", "pendenza, 0, -101\r\n"}) {
    SCOPED_TRACE(points);
    const test::Parsed p = parse_from(kHead + points + "[fine]\r\n");
    EXPECT_EQ(p.model.error_code, kRunTimeFailure);
    // A store failure has no position, so the initial value stays.
    EXPECT_EQ(p.model.error_position, kUnset);
    EXPECT_FALSE(line_file_left(p));
    EXPECT_FALSE(train_file_left(p));
  }
}

// The store failure is reported at the value that made it, on the point's own
// line, not on the later line whose read made the store.
TEST(LineFaultEffects, GradientOutsideTheFieldNamesItsLine) {
  const test::Parsed p = parse_from(kHead + "pendenza, 0, 156\r\npendenza, 100, 0\r\n[fine]\r\n");
  EXPECT_EQ(p.model.error_code, kRunTimeFailure);
  EXPECT_EQ(p.model.fault_source.file, FaultSource::File::kLine);
  EXPECT_EQ(p.model.fault_source.line, 4);
  EXPECT_EQ(p.model.fault_source.column, 14);  // "pendenza, 0, 156": the value 156
  EXPECT_EQ(p.model.fault_source.end_column, 17);
  // The element the fault belongs to starts on the same line.
  EXPECT_EQ(p.model.fault_source.element.first_line, 4);
}

TEST(LineFaultEffects, EightyOneBoardsFillEntriesEightyToZero) {
  const test::Parsed ok = parse_from(many_boards(81));
  EXPECT_EQ(ok.model.error_code, 0);
  EXPECT_EQ(ok.model.header[80].text, "B0");
  EXPECT_EQ(ok.model.header[0].text, "B80");
  // The 81st board, at 8000, is on cell 8000 / 50 + 1 = 161 and uses entry 0, the last one.
  EXPECT_EQ(ok.model.cell(161).word1, 0);  // the 81st board, at 8000

  const test::Parsed refused = parse_from(many_boards(82));
  EXPECT_EQ(refused.model.error_code, kTooManyBoards);
  EXPECT_EQ(refused.model.header[0].text, "B80");
  // The 82nd board, at 8100, would be on cell 163, which stays a default cell.
  EXPECT_EQ(refused.model.cell(163), TrackCell{});  // nothing written for the 82nd
}

TEST(LineFaultEffects, EightyMountainsAreStoredTheEightyFirstIsNot) {
  const test::Parsed ok = parse_from(many_mountains(80));
  EXPECT_EQ(ok.model.error_code, 0);
  EXPECT_EQ(ok.model.mountain_count, 80);

  const test::Parsed refused = parse_from(many_mountains(81));
  // The 81st span is refused, and the count stays at 80.
  EXPECT_EQ(refused.model.mountain_count, 80);
  // The 81st span would begin at 16000 / 50 = 320.
  EXPECT_EQ(refused.model.cell(320).mountain_kind, 0);  // the 81st span's first cell
  EXPECT_EQ(refused.model.cell(316).mountain_kind, 3);  // the 80th span's
}

TEST(LineFaultEffects, MountainEndOnCellUIsAccepted) {
  // 17050 ends on cell 340 = U and is accepted, while 17100 in the table above is out of bounds.
  const test::Parsed p = parse_from(kHead + "montagna, 100, 17050, 2\r\n[fine]\r\n");
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.cell(kU).mountain_kind, 2);
}

TEST(LineFaultEffects, CurveEndingOnTheLastPointIsAccepted) {
  // From 16000 a length of 1000 ends at point 17000, the last grid point, so the curve is accepted
  // there.
  const test::Parsed p = parse_from(kHead + "curvad4, 16000, 1000\r\n[fine]\r\n");
  EXPECT_EQ(p.model.error_code, 0);
  EXPECT_EQ(p.model.grid.x[17000].kind, ValueKind::kReal);
}

// The refused curve draws nothing, the boards and the track stay as they were.
TEST(LineFaultEffects, RefusedElementsWriteNothing) {
  const test::Parsed curve = parse_from(kHead + "curvad4, 16000, 1001\r\n[fine]\r\n");
  // The curve one metre too long writes no grid point.
  EXPECT_EQ(curve.model.grid.x[2].kind, ValueKind::kEmpty);

  const test::Parsed board = parse_from(kHead + "cartello_indicatore, 1000, TESTO\r\n" + kBoard + "\r\n[fine]\r\n");
  EXPECT_EQ(board.model.cell(21).type, kIndicationBoard);
  // The speed board's words stay unwritten on the board cell.
  EXPECT_EQ(board.model.cell(21).word2, 0);

  const test::Parsed sign = parse_from(kHead + kBoard + "\r\ncartello_indicatore, 1020, TESTO\r\n[fine]\r\n");
  EXPECT_EQ(sign.model.cell(21).type, kSpeedBoard);
  // The text of the refused board takes no entry.
  EXPECT_EQ(sign.model.header[80].text, "");
}

TEST(LineFaultEffects, LfOnlyFaultNamesItsLine) {
  const std::string line =
      lines({"[generale]", "lunghezza percorso, 10000", "[pendenze]", "pendenza, 0, 1", "pendenza, 16901, 1", "[fine]"},
            "\n");
  const test::Parsed p = parse_from(line);
  EXPECT_EQ(p.model.error_code, kBeyondTrack);
  EXPECT_EQ(p.model.fault_source.line, 5);
}

}  // namespace
}  // namespace sb
