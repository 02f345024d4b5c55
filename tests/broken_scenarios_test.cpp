// Broken scenarios as an author meets them: each fault at the field that holds
// it, in the author's words and units, with the help of its case; content that
// would not reach the simulator an error of `check`; the suggestions that come
// with a fault, and the near cases that must not get one.

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analysis/diagnostic_suggestions.h"
#include "tests/cli_fixture.h"
#include "tests/doc_blocks.h"
#include "tests/sha256.h"
#include "tests/test_support.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using test::Outcome;

using test::kTestLineFile;
using test::kTestTrainFile;

using test::kTinyLine;
using test::kTinyTrain;

/// The train description with `body` between its profiles and its end.
using test::train_with;

class BrokenScenario : public ::testing::Test {
 protected:
  // Writes in binary mode so the CRLF line ends of the descriptions reach the file byte for byte.
  // The temporary stream truncates any earlier file and is closed at the end of the statement, so
  // the bytes are on disk before the next run.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(ws_.dir() / name, std::ios::binary) << bytes;
  }
  // Both descriptions are rewritten on every call, so the text run and the `--json` run of one
  // test read the same content. `more` goes after the two file names; for example {"--json"} gives
  // check, line file, train file, --json.
  Outcome check(const std::string& line, const std::string& train, std::vector<std::string> more = {}) const {
    put(kTestLineFile, line);
    put(kTestTrainFile, train);
    std::vector<std::string> args = {"check", kTestLineFile, kTestTrainFile};
    args.insert(args.end(), more.begin(), more.end());
    return ws_.run(args);
  }
  // Passes the arguments unchanged, for commands other than `check` such as `compile`.
  Outcome run(const std::vector<std::string>& args) const { return ws_.run(args); }
  fs::path dir() const { return ws_.dir(); }

 private:
  test::Workspace ws_;
};

// ---- One fault, exactly where it is ---------------------------------------

struct Case {
  // Used only to name the test and to print a failing case.
  const char* label;
  std::string line;
  std::string train;
  const char* file;
  // A value of 0 means the fault has no line: the text place leaves it out and the JSON `line`
  // must be null.
  int line_number;
  // A value of 0 means no column: no caret line is looked for and the JSON `column` must be null.
  int column;
  // One past the field's last character. For example, "300" at column 19 gives 22, and the caret
  // line then has 22 - 19 = 3 marks.
  int end_column;
  // Either a number such as "25" or a W code such as "W12". It appears both in the headline and in
  // its `explain` hint.
  const char* code;
  const char* severity;
  std::string message;
  // The exit status expected of both the text run and the JSON run.
  int status;
  // Searched for in the JSON `help` with `find`. An empty value matches any help string, but the
  // help must still be a string for `get<std::string>` to succeed.
  const char* help_part;  ///< words the help of this case holds
};

// Lets GoogleTest print a failing parameter by its label instead of the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

const Case kBrokenCases[] = {
    {"GradientOutsideItsRangeAtItsValue",
     "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\npendenza,  3800,  300\r\n"
     "pendenza,  5000,  0\r\n[fine]\r\n",
     kTinyTrain, kTestLineFile, 5, 19, 22, "25", "error", "gradient 300 \xE2\x80\xB0 is outside -100 to 155 \xE2\x80\xB0", 3,
     "Give `gradient` a value from -100 to 155 \xE2\x80\xB0."},
    {"GradientBelowItsRangeRefusedByTheFinalFill",
     "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   -101\r\n[fine]\r\n", kTinyTrain, kTestLineFile,
     4, 17, 21, "25", "error", "gradient -101 \xE2\x80\xB0 is outside -100 to 155 \xE2\x80\xB0", 3, "-100 to 155"},
    {"SpeedAboveWhatACellHoldsAtItsValue", kTinyLine,
     train_with("velocita,  2000,  1300\r\nvelocita,  4000,  100\r\n"), kTestTrainFile, 4, 19, 23, "25", "error",
     "speed 1300 km/h is above 1275 km/h, the fastest a cell holds", 3, "Give `speed` a value up to 1275 km/h."},
    {"SignalWithTenValuesAtItsKeyword", kTinyLine,
     train_with("segnale,  1050,  1, 5, 1, 0, 0, 0, 0,0,0\r\nsegnale,  2050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"),
     kTestTrainFile, 4, 1, 8, "25", "error", "segnale takes 11 values; this line has 10", 3, "tempo"},
    {"TextWhereANumberIsWantedNamesTheValue", kTinyLine, train_with("velocita,  2000,  1a0\r\n"), kTestTrainFile, 4, 19,
     22, "25", "error", "expected a number for `speed`, found '1a0'", 3, "whole number"},
    {"ValueOutsideItsFieldInTheAuthorsRange", kTinyLine, train_with("sabbia,  70000\r\n"), kTestTrainFile, 4, 10, 15, "25",
     "error", "sand 70000 is outside -32768 to 32767", 3, "Give `sand` a value from -32768 to 32767."},
    {"StationPositionBetweenTwoMultiplesOf50", kTinyLine,
     train_with("stazione,  4020, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,    0,   7, 34, 0, PROVA NORD\r\n"), kTestTrainFile,
     4, 12, 16, "8", "error", "station position not a multiple of 50 (position 4020 m)", 3, "Use 4000 or 4050"},
    {"MisspeltKeywordLosesItsLine", kTinyLine,
     train_with("stazone,  4000, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,    0,   7, 34, 0, PIANORO\r\n"), kTestTrainFile, 4,
     1, 8, "W12", "error",
     "field passed over: 'stazone' holds no keyword: the line is passed over; did you mean `stazione`?", 3,
     "`stazione`"},
    {"SwappedLettersAreOneEdit", kTinyLine, train_with("sgenale,  1050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"), kTestTrainFile,
     4, 1, 8, "W12", "error",
     "field passed over: 'sgenale' holds no keyword: the line is passed over; did you mean `segnale`?", 3,
     "`segnale`"},
    {"StationCellReplacingABoardLosesIt",
     "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n[cartelli]\r\n"
     "indicatori_vmax,  2950,  100,  110,  120,  0,  ,  ,  ,  0\r\n[fine]\r\n",
     train_with("stazione,  2750, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,    0,   7, 34, 0, PROVA NORD\r\n"), kTestTrainFile,
     4, 12, 26, "W8", "error",
     "station cell replaces an object: the station cell 60 replaces the maximum-speed board, line file line 6", 3,
     "Move the station"},
    {"CurveClassOutOfItsDigitsHasTheHelpOfItsCause",
     "[generale]\r\nlunghezza percorso,    10000\r\n[curve]\r\ncurvad7,  2000,  300\r\n[fine]\r\n", kTinyTrain,
     kTestLineFile, 4, 1, 8, "103", "error", "curve keyword without a class digit 1 to 6", 3,
     "`curvas` or `curvad` and one digit from 1 to 6"},
    {"EmptyTrainDescriptionReadsNothing", kTinyLine, "", kTestTrainFile, 0, 0, 0, "W17", "error",
     "nothing of the train description read: the train description is empty", 3, ""},
    {"UnbracketedGeneraleReadsNothing", kTinyLine, "generale\r\nvelocita,   0,    100\r\n[fine]\r\n", kTestTrainFile, 1, 1,
     9, "W17", "error",
     "nothing of the train description read: it has no [generale] line, and only what follows one is read", 3, ""},
};

// Joins the fixture to a parameter, so each row of `kBrokenCases` runs as its own test.
class Cases : public BrokenScenario, public ::testing::WithParamInterface<Case> {};

// Runs `check` twice on the same content, once as text and once as JSON, and requires both forms
// to agree with the case.
TEST_P(Cases, TextAndJsonNameTheSamePlaceWordsAndStatus) {
  const Case& c = GetParam();
  const Outcome text = check(c.line, c.train);
  EXPECT_EQ(text.status, c.status) << text.out;
  // Builds the place as "file:line:column:", for example "Prova_42-.txt:4:19:". A zero line or
  // column is left out, so the empty train description yields only "file:".
  std::string place = std::string(c.file) + ":";
  if (c.line_number > 0) place += std::to_string(c.line_number) + ":";
  if (c.column > 0) place += std::to_string(c.column) + ":";
  // The headline is the place, the severity, the code, the message and the `explain` hint for that
  // code, all on one line.
  const std::string headline =
      place + " " + c.severity + " " + c.code + ": " + c.message + " [scenario_builder explain " + c.code + "]\n";
  // `rfind` from position 0 can only match at the start, so this fault must be the very first
  // thing printed.
  EXPECT_EQ(text.out.rfind(headline, 0), 0u) << text.out;
  if (c.column > 0) {
    // The caret under the field: as many marks as the field has characters.
    const std::string marks = "^" + std::string(static_cast<std::size_t>(c.end_column - c.column - 1), '~');
    // The caret line begins with "| " and is indented by column − 1 spaces; for column 19 that is
    // 18 spaces.
    EXPECT_NE(text.out.find("| " + std::string(static_cast<std::size_t>(c.column - 1), ' ') + marks + "\n"),
              std::string::npos)
        << text.out;
  }

  const Outcome o = check(c.line, c.train, {"--json"});
  EXPECT_EQ(o.status, c.status);
  const json report = json::parse(o.out);
  ASSERT_FALSE(report["diagnostics"].empty()) << o.out;
  // Only the first diagnostic is compared. A case whose fault brings further diagnostics still
  // passes, provided its own comes first.
  const json& d = report["diagnostics"][0];
  EXPECT_EQ(d["file"], c.file);
  if (c.line_number > 0) {
    EXPECT_EQ(d["line"], c.line_number);
  } else {
    // A fault with no line, such as the empty train description, carries a null `line` rather than
    // 0.
    EXPECT_TRUE(d["line"].is_null());
  }
  if (c.column > 0) {
    EXPECT_EQ(d["column"], c.column);
    EXPECT_EQ(d["end_column"], c.end_column);
  } else {
    EXPECT_TRUE(d["column"].is_null());
  }
  EXPECT_EQ(d["code"], c.code);
  EXPECT_EQ(d["severity"], c.severity);
  EXPECT_EQ(d["message"], c.message);
  // Only part of the help is required, so the help may hold more than the case names.
  EXPECT_NE(d["help"].get<std::string>().find(c.help_part), std::string::npos) << d["help"];
  // At least one error is required, since every case has severity "error".
  EXPECT_GE(report["errors"].get<int>(), 1);
}

// Tests are named by their labels, so each label must be unique and made only of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Check, Cases, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- No internal encodings ---------------------------------------------------

TEST_F(BrokenScenario, NoMessageNamesHowAValueIsStored) {
  // Three faults at once: gradient 300, speed 1300 and sand 70000. Together they cover the range
  // kinds the cases test one at a time.
  const Outcome o = check(
      "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\npendenza,  3800,  300\r\n"
      "pendenza,  5000,  0\r\n[fine]\r\n",
      train_with("velocita,  2000,  1300\r\nvelocita,  4000,  100\r\nsabbia,  70000\r\n"));
  // Each fragment is searched for across the whole text output. Any one found fails the test, with
  // the fragment and the output shown.
  for (const char* internal : {"+ 100", "/ 5", "does not fit", "-bit", "its field"}) {
    EXPECT_EQ(o.out.find(internal), std::string::npos) << internal << "\n" << o.out;
  }
}

// ---- Suggestions: one where it fits, none where it does not ------------------

TEST(Suggestions, EditDistanceCountsASwapOfNeighboursAsOneEdit) {
  // The pair "ab" and "ba" has distance 1. A swap of two neighbouring letters therefore counts as
  // one edit, not two. Against the empty string, each letter counts one edit, as in "abc" with 3.
  struct {
    const char* a;
    const char* b;
    int distance;
  } const cases[] = {{"stazione", "stazione", 0}, {"stazone", "stazione", 1}, {"staizone", "stazione", 1},
                     {"sgenale", "segnale", 1},   {"segnal", "segnale", 1},   {"stazzonne", "stazione", 2},
                     {"abc", "", 3},              {"", "", 0},                {"ab", "ba", 1}};
  for (const auto& c : cases) EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " " << c.b;
}

// A word gets a keyword only from the file it was read in. Letter case and surrounding blanks are
// ignored. At most two edits are allowed. A three-letter word, an exact keyword and a curve word
// each get `nullopt`.
TEST(Suggestions, AKeywordIsOfferedWithinTwoEditsOfItsOwnFileOnly) {
  struct {
    const char* word;
    DescriptionFile file;
    std::optional<std::string> meant;
  } const cases[] = {
      {"stazone", DescriptionFile::kTrain, "stazione"},
      {"  STAZONE ", DescriptionFile::kTrain, "stazione"},  // letter case and blanks do not count
      {"rallentamneto", DescriptionFile::kTrain, "rallentamento"},
      {"pendneza", DescriptionFile::kLine, "pendenza"},
      {"stazone", DescriptionFile::kLine, std::nullopt},        // no station keyword in a line description
      {"stzzne", DescriptionFile::kTrain, std::nullopt},        // three edits away
      {"nota bene", DescriptionFile::kTrain, std::nullopt},     // a word of its own
      {"seg", DescriptionFile::kTrain, std::nullopt},           // too short to guess
      {"segnale", DescriptionFile::kTrain, std::nullopt},       // a keyword already
      {"curvd4", DescriptionFile::kLine, std::nullopt},         // a curve's side and class cannot be guessed
  };
  for (const auto& c : cases) EXPECT_EQ(nearest_keyword(c.word, c.file), c.meant) << c.word;
}

// The search runs to both ends of the track: cell 0 and the last cell count.
TEST(Suggestions, TheNearestFreeCellsMayBeTheFirstAndTheLast) {
  // Six cells, 0 to 5, with `track_upper` at 5. Signals fill cells 1, 2 and 4.
  ScenarioModel m;
  m.track.assign(6, TrackCell{});
  m.track_upper = 5;
  for (const std::size_t c : {1u, 2u, 4u}) m.track[c].type = kSignal;
  m.track[3].type = kMountainMarker;  // a marker leaves its cell free
  struct {
    std::int64_t cell;
    std::optional<std::int64_t> before, after;
  } const cases[] = {{1, 0, 3}, {2, 0, 3}, {4, 3, 5}, {5, 3, std::nullopt}, {0, std::nullopt, 3}};
  for (const auto& c : cases) {
    const NearestFreeCells found = nearest_free_cells(m, c.cell);
    EXPECT_EQ(found.before, c.before) << c.cell;
    EXPECT_EQ(found.after, c.after) << c.cell;
  }
  // With every cell taken, neither side finds anything.
  for (TrackCell& cell : m.track) cell.type = kSignal;
  const NearestFreeCells none = nearest_free_cells(m, 2);
  EXPECT_FALSE(none.before || none.after);
}

// Each value lies strictly between its two multiples. Negative values round down toward the more
// negative side, so -20 gives -50 and 0. The pair 4020 and 50 gives the "Use 4000 or 4050" of the
// station case.
TEST(Suggestions, TheTwoNearestMultiplesLieOnEitherSide) {
  struct {
    std::int64_t value;
    std::int64_t step;
    std::int64_t below;
    std::int64_t above;
  } const cases[] = {{4020, 50, 4000, 4050}, {49, 50, 0, 50}, {-20, 50, -50, 0}, {-70, 50, -100, -50}, {150, 100, 100, 200}};
  for (const auto& c : cases) {
    const NearestMultiples m = nearest_multiples(c.value, c.step);
    EXPECT_EQ(m.below, c.below) << c.value;
    EXPECT_EQ(m.above, c.above) << c.value;
  }
}

TEST_F(BrokenScenario, AMisspeltKeywordComesWithItsFixAndAStrayWordWithNone) {
  const Outcome o = check(kTinyLine, train_with("stazone,  4000, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,    0,   7, 34, 0, "
                                            "PIANORO\r\nnota bene\r\n"),
                          {"--json"});
  const json report = json::parse(o.out);
  ASSERT_EQ(report["diagnostics"].size(), 2u) << o.out;
  const json& typo = report["diagnostics"][0];
  ASSERT_EQ(typo["fixes"].size(), 1u);
  // The fix replaces exactly the misspelt word, columns 1 to 8, in the train file. The file name
  // here is the literal name of the test train file.
  EXPECT_EQ(typo["fixes"][0], json::parse(R"({"file": "Prova_42-.txt", "line": 4, "column": 1, "end_column": 8,
                                              "replacement": "stazione", "title": "replace with `stazione`"})"));
  const json& stray = report["diagnostics"][1];
  EXPECT_EQ(stray["severity"], "warning");  // loses nothing a keyword meant: stays a warning
  EXPECT_EQ(stray["line"], 5);
  // A word with no near keyword gets an empty `fixes` list rather than a guess.
  EXPECT_TRUE(stray["fixes"].empty());
  // The counts agree with the severities above: the typo counts as the one error and the stray
  // word as the one warning.
  EXPECT_EQ(report["errors"], 1);
  EXPECT_EQ(report["warnings"], 1);
}

// A second signal 10 m after the first. Code 16 is expected, with a note naming the free cells on
// either side by number and position.
TEST_F(BrokenScenario, ASignalOnATakenCellIsToldTheNearestFreeCells) {
  const Outcome o = check(kTinyLine, train_with("segnale,  1050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"
                                            "segnale,  1060,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"),
                          {"--json"});
  const json report = json::parse(o.out);
  ASSERT_FALSE(report["diagnostics"].empty());
  const json& d = report["diagnostics"][0];
  EXPECT_EQ(d["code"], "16");
  std::string notes;
  // The notes are joined one per line, so the search finds the sentence in whichever note holds
  // it.
  for (const json& n : d["notes"]) notes += n["message"].get<std::string>() + "\n";
  EXPECT_NE(notes.find("the nearest free cells are cell 21 (at 1010 m) and cell 23 (at 1110 m)"), std::string::npos)
      << notes;
}

// ---- Cause beside effect, in file order, the check's path only when asked ----

TEST_F(BrokenScenario, AWarningThatCausedAnErrorIsItsFirstNoteNotAWarningOfItsOwn) {
  // Two ways a line is read as a keyword by mistake. In "- moved, segnale at 1050", the text after
  // the comma is read as the keyword at column 10. A section header "[segnale]" is read as the
  // keyword at column 1.
  struct {
    const char* label;
    std::string body;
    int column;
  } const cases[] = {
      {"a comma that ends a comment", "- moved, segnale at 1050\r\nvelocita,  2000,  100\r\n", 10},
      {"a section named like a keyword", "[segnale]\r\nsegnale,  1050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n", 1},
  };
  for (const auto& c : cases) {
    const Outcome o = check(kTinyLine, train_with(c.body), {"--json"});
    const json report = json::parse(o.out);
    // Exactly one diagnostic: the warning about the misread line is not reported again on its own.
    ASSERT_EQ(report["diagnostics"].size(), 1u) << c.label << "\n" << o.out;
    const json& d = report["diagnostics"][0];
    EXPECT_EQ(d["code"], "25") << c.label;
    EXPECT_EQ(d["line"], 4) << c.label;
    EXPECT_EQ(d["column"], c.column) << c.label;
    EXPECT_EQ(d["message"], "segnale takes 11 values; this line has 0") << c.label;
    ASSERT_FALSE(d["notes"].empty()) << c.label;
    EXPECT_EQ(d["notes"][0]["line"], 4) << c.label;
    EXPECT_EQ(d["notes"][0]["message"].get<std::string>().rfind("caused by comment or section line read as a keyword", 0),
              0u)
        << c.label << ": " << d["notes"][0];
    // A warning folded into an error as its note is not counted as a warning.
    EXPECT_EQ(report["warnings"], 0) << c.label;
  }
}

TEST_F(BrokenScenario, ErrorsAndWarningsComeInFileOrderWithTheSummaryLast) {
  const std::string line =
      "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n[cartelli]\r\n"
      "indicatori_vmax,  1000,  112,  110,  120,  0,  ,  ,  ,  0\r\n"
      "indicatori_vmax,  1020,  90,  100,  105,  0,  ,  ,  ,  0\r\n[fine]\r\n";
  const Outcome o = check(line, train_with("velocita,  900,  123\r\nsegnale,  1050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"
                                           "segnale,  1060,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"));
  const std::size_t board_warning = o.out.find("Prova_linea.txt:6:");
  const std::size_t board_error = o.out.find("Prova_linea.txt:7:");
  const std::size_t speed_warning = o.out.find("Prova_42-.txt:4:");
  const std::size_t signal_error = o.out.find("Prova_42-.txt:6:");
  ASSERT_NE(board_warning, std::string::npos) << o.out;
  ASSERT_NE(signal_error, std::string::npos) << o.out;
  EXPECT_LT(board_warning, board_error);
  EXPECT_LT(board_error, speed_warning);
  EXPECT_LT(speed_warning, signal_error);
  // The summary comes last and counts every diagnostic above: two of each kind.
  EXPECT_TRUE(o.out.ends_with("\n2 errors, 2 warnings\n")) << o.out;
  EXPECT_EQ(o.status, 3);
}

// The same fault is checked three ways. The note of how the check reached it must be absent from
// the plain text and present with `--verbose`. In JSON it is always present, without the "note: "
// prefix.
TEST_F(BrokenScenario, HowTheCheckGotToAFaultIsShownOnlyWhenVerboseAndAlwaysInJson) {
  const std::string line =
      "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n[cartelli]\r\n"
      "indicatori_vmax,  1000,  100,  110,  120,  0,  ,  ,  ,  0\r\n"
      "indicatori_vmax,  1020,  90,  100,  105,  0,  ,  ,  ,  0\r\n[fine]\r\n";
  const std::string train = train_with("velocita,  2000,  1a0\r\n");
  const std::string note = "note: found after leaving out line file line 7\n";
  EXPECT_EQ(check(line, train).out.find(note), std::string::npos);
  EXPECT_NE(check(line, train, {"--verbose"}).out.find(note), std::string::npos);
  EXPECT_NE(check(line, train, {"--json"}).out.find("found after leaving out line file line 7"), std::string::npos);
}

// ---- Lost content: an error of check, a warning of compile, a fault under --strict ----

const std::string kTypoTrain =
    train_with("stazone,  4000, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,    0,   7, 34, 0, PIANORO\r\n");

// Without `--strict`, lost content lets `compile` end with 0. The W12 diagnostic goes to standard
// error as a warning, and the output file is still written.
TEST_F(BrokenScenario, CompileWarnsOfLostContentAndStillWritesItsFiles) {
  put(kTestLineFile, kTinyLine);
  put(kTestTrainFile, kTypoTrain);
  const Outcome o = run({"compile", kTestLineFile, kTestTrainFile, "--out", "out"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("warning W12: field passed over: 'stazone' holds no keyword: the line is passed over; did you "
                       "mean `stazione`?"),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(fs::exists(dir() / "out" / "Prova_42.dat"));
}

// First a clean compile fills "out" with three files, and the hash of each is recorded by name.
// Then a strict compile of the misspelt train must end with 3 and report W12 as an error. The
// folder must be left as it was.
TEST_F(BrokenScenario, StrictCompileWritesNothingAndEndsWithThree) {
  put(kTestLineFile, kTinyLine);
  put(kTestTrainFile, kTinyTrain);
  ASSERT_EQ(run({"compile", kTestLineFile, kTestTrainFile, "--out", "out"}).status, 0);
  std::map<std::string, std::string> before;
  for (const auto& e : fs::directory_iterator(dir() / "out")) {
    before[e.path().filename().string()] = test::sha256_hex(test::slurp(e.path()));
  }
  ASSERT_EQ(before.size(), 3u);
  put(kTestTrainFile, kTypoTrain);
  const Outcome o = run({"compile", kTestLineFile, kTestTrainFile, "--out", "out", "--strict"});
  EXPECT_EQ(o.status, 3);
  EXPECT_NE(o.err.find("error W12: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("nothing written: "), std::string::npos) << o.err;
  std::map<std::string, std::string> after;
  for (const auto& e : fs::directory_iterator(dir() / "out")) {
    after[e.path().filename().string()] = test::sha256_hex(test::slurp(e.path()));
  }
  // The maps compare names as well as hashes. Any file added, removed or rewritten therefore fails
  // the test.
  EXPECT_EQ(after, before);
  // Without lost content, --strict changes nothing.
  put(kTestTrainFile, kTinyTrain);
  // With clean content, `--strict` lets `compile` end with 0.
  EXPECT_EQ(run({"compile", kTestLineFile, kTestTrainFile, "--out", "out", "--strict"}).status, 0);
}

}  // namespace
}  // namespace sb
