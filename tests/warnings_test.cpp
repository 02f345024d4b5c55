// Warnings: each one raised by a case that shows the mistake and not raised
// by a near case that is right; never a change of the compiled bytes; none
// for the embedded scenario.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/check_scenario.h"
#include "compiler/compile_step.h"
#include "model/error_catalogue.h"
#include "tests/test_support.h"
#include "views/diagnostic.h"

namespace sb {
namespace {

/// A line of 10000 m (U = 340) with `body` after its gradient; the body begins on line 5.
std::string line_with(const std::string& body) {
  return "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n" + body + "[fine]\r\n";
}
using test::train_with;

struct WarningCase {
  const char* label;
  std::string line;
  std::string train;
  int number;             ///< the warning raised, n of Wn
  const char* file;       ///< "line" or "train"
  int at_line;            ///< where it is raised
  int column;             ///< the column of the field it is about
  std::string near_line;  ///< the near case, which raises no warning of this number
  std::string near_train;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.label; }

// Descriptions with empty bodies are the unchanged half of each case whose mistake sits in the
// other file.
const std::string kPlainLine = line_with("");
const std::string kPlainTrain = train_with("");

// Fields are counted in columns of the whole text line. "segnale,  1050,  " is 17 characters, so
// the first value sits at column 18, the column W2_GroupCode expects. In "1, -1" the minus then
// sits at column 21.
std::string signal(const std::string& values) { return "segnale,  1050,  " + values + "\r\n"; }
// A station at 2750 m, whose last two fields are the time and the name. The W7 and W11/W12 cases
// vary only these two.
std::string station(const std::string& time, const std::string& name = "NORD") {
  return "stazione,  2750, 12, 500, 0, 0, 1, 1,1,0, 4,1,1, 0, " + time + ", " + name + "\r\n";
}

const WarningCase kWarningCases[] = {
    {"W1_DigitSpills", kPlainLine, train_with(signal("1, 5, 1, 0, 0, 0, 0,12,0, 0")), 1, "train", 4, 38, kPlainLine,
     train_with(signal("1, 5, 1, 0, 0, 0, 0,9,0, 0"))},
    {"W1_NegativeFirstDigit", kPlainLine, train_with(signal("1, -1, 1, 0, 0, 0, 0,0,0, 0")), 1, "train", 4, 21,
     kPlainLine, train_with(signal("1, 0, 1, 0, 0, 0, 0,0,0, 0"))},
    {"W2_GroupCode", kPlainLine, train_with(signal("3, 5, 1, 0, 0, 0, 0,0,0, 0")), 2, "train", 4, 18, kPlainLine,
     train_with(signal("2, 5, 1, 0, 0, 0, 0,0,0, 0"))},
    {"W3_TimeRaised", kPlainLine, train_with(signal("2, 4, 1, 1, 0, 0, 0,0,0, 60")), 3, "train", 4, 43, kPlainLine,
     train_with(signal("2, 4, 1, 1, 0, 0, 0,0,0, 101"))},
    {"W3_TimeOutside8Bits", kPlainLine, train_with(signal("2, 4, 1, 1, 0, 0, 0,0,0, 300")), 3, "train", 4, 43,
     kPlainLine, train_with(signal("1, 4, 1, 1, 0, 0, 0,0,0, 300"))},
    {"W4_SpeedNotAMultipleOf5", line_with("indicatori_vmax,  1000,  112,  115,  120,  0,  ,  ,  ,  0\r\n"), kPlainTrain,
     4, "line", 5, 26, line_with("indicatori_vmax,  1000,  110,  115,  120,  0,  ,  ,  ,  0\r\n"), kPlainTrain},
    {"W4_SecondSideSpeedAbove495", line_with("indicatori_vmax,  1000,  110,  115,  120,  0,  500,  ,  ,  0\r\n"),
     kPlainTrain, 4, "line", 5, 48, line_with("indicatori_vmax,  1000,  110,  115,  120,  0,  495,  ,  ,  0\r\n"),
     kPlainTrain},
    {"W4_Stripes", line_with("indicatori_vmax,  1000,  110,  115,  120,  0,  ,  ,  ,  10\r\n"), kPlainTrain, 4, "line",
     5, 57, line_with("indicatori_vmax,  1000,  110,  115,  120,  0,  ,  ,  ,  9\r\n"), kPlainTrain},
    {"W5_MountainKind", line_with("montagna,  3000,  3500,  13\r\n"), kPlainTrain, 5, "line", 5, 26,
     line_with("montagna,  3000,  3500,  12\r\n"), kPlainTrain},
    {"W6_NoCoaches", kPlainLine, train_with("numero vetture,  0\r\n"), 6, "train", 4, 18, kPlainLine,
     train_with("numero vetture,  1\r\n")},
    {"W6_Clock", kPlainLine, train_with("orologio,  7  75  0\r\n"), 6, "train", 4, 15, kPlainLine,
     train_with("orologio,  7  59  0\r\n")},
    {"W7_StationMinutes", kPlainLine, train_with(station("7, 75, 0")), 7, "train", 4, 56, kPlainLine,
     train_with(station("7, 59, 0"))},
    {"W7_StationHours", kPlainLine, train_with(station("24, 0, 0")), 7, "train", 4, 53, kPlainLine,
     train_with(station("23, 0, 0"))},
    {"W8_StationCellOnABoard", line_with("indicatori_vmax,  2950,  110,  115,  120,  0,  ,  ,  ,  0\r\n"),
     train_with(station("7, 0, 0")), 8, "train", 4, 12,
     line_with("indicatori_vmax,  3000,  110,  115,  120,  0,  ,  ,  ,  0\r\n"), train_with(station("7, 0, 0"))},
    {"W9_CoachesTwice", kPlainLine, train_with("numero vetture,  12\r\nnumero vetture,  8\r\n"), 9, "train", 5, 1,
     kPlainLine, train_with("numero vetture,  12\r\n")},
    {"W9_LengthTwice", "[generale]\r\nlunghezza percorso, 9000\r\nlunghezza percorso, 10000\r\n[fine]\r\n", kPlainTrain,
     9, "line", 3, 1, "[generale]\r\nlunghezza percorso, 10000\r\n[fine]\r\n", kPlainTrain},
    {"W10_GradientBack", line_with("pendenza,  5000,  2\r\npendenza,  3000,  1\r\n"), kPlainTrain, 10, "line", 6, 12,
     line_with("pendenza,  3000,  1\r\npendenza,  5000,  2\r\n"), kPlainTrain},
    {"W10_SpeedBack", kPlainLine, train_with("velocita,  5000,  80\r\nvelocita,  3000,  90\r\n"), 10, "train", 5, 12,
     kPlainLine, train_with("velocita,  3000,  90\r\nvelocita,  5000,  80\r\n")},
    {"W10_CurvesOverlap", line_with("curvad4,  2000,  300\r\ncurvas3,  2200,  400\r\n"), kPlainTrain, 10, "line", 6, 11,
     line_with("curvad4,  2000,  300\r\ncurvas3,  2300,  400\r\n"), kPlainTrain},
    {"W11_Utf8Name", kPlainLine, train_with(station("7, 0, 0", "CITT\xC3\x80")), 11, "train", 4, 62, kPlainLine,
     train_with(station("7, 0, 0", "CITT\xC0"))},
    {"W11_UndefinedByte", line_with("cartello_indicatore,  1000,  (TESTO\x81)\r\n"), kPlainTrain, 11, "line", 5, 30,
     line_with("cartello_indicatore,  1000,  (TESTO)\r\n"), kPlainTrain},
    {"W17_NoGeneraleLine", kPlainLine, "generale\r\nvelocita,  0,  100\r\n[fine]\r\n", 17, "train", 1, 1, kPlainLine,
     "[generale]\r\nvelocita,  0,  100\r\n[fine]\r\n"},
    {"W12_MisspeltKeyword", kPlainLine, train_with("segnalle,  1050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"), 12, "train", 4,
     1, kPlainLine, train_with("segnale,  1050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n")},
    {"W12_OneValueTooMany", kPlainLine, train_with("velocita,  900,  120,  5\r\n"), 12, "train", 4, 24, kPlainLine,
     train_with("velocita,  900,  120,\r\n")},
    {"W12_CommaInAnUnquotedName", kPlainLine, train_with(station("7, 0, 0", "BOLOGNA, C.LE")), 12, "train", 4, 71,
     kPlainLine, train_with(station("7, 0, 0", "\"BOLOGNA, C.LE\""))},
    {"W12_GeneralKeywordInUpperCase",
     "[generale]\r\nlunghezza percorso, 10000\r\nSfondo uno, 1\r\n[pendenze]\r\npendenza, 0, 0\r\n[fine]\r\n",
     kPlainTrain, 12, "line", 3, 1,
     "[generale]\r\nlunghezza percorso, 10000\r\nsfondo uno, 1\r\n[pendenze]\r\npendenza, 0, 0\r\n[fine]\r\n",
     kPlainTrain},
    {"W13_CommaEndsAComment", kPlainLine, train_with("- spostato, abbattimento,  2000,  10\r\n"), 13, "train", 4, 13,
     kPlainLine, train_with("- spostato abbattimento\r\nabbattimento,  2000,  10\r\n")},
    {"W13_ThirdCommentInARow", kPlainLine, train_with("- uno\r\n- due\r\n- abbattimento\r\n2000,  10\r\n"), 13, "train",
     6, 1, kPlainLine, train_with("- uno\r\n- due\r\n[punti]\r\nabbattimento,  2000,  10\r\n")},
    {"W14_CurveKeyword", line_with("curva destra 4,  2000,  300\r\n"), kPlainTrain, 14, "line", 5, 1,
     line_with("curvad4,  2000,  300\r\n"), kPlainTrain},
    {"W15_SlowdownEndInItsStartCell", kPlainLine, train_with("rallentamento,  5000,  120,  20,  0,  0,  0\r\n"), 15,
     "train", 4, 30, kPlainLine, train_with("rallentamento,  5000,  120,  50,  0,  0,  0\r\n")},
    {"W15_SlowdownWordBeyond16Bits", kPlainLine, train_with("rallentamento,  5000,  120,  500,  0,  0,  70000\r\n"), 15,
     "train", 4, 44, kPlainLine, train_with("rallentamento,  5000,  120,  500,  0,  0,  32767\r\n")},
    {"W16_SpeedNotAMultipleOf5", kPlainLine, train_with("velocita,  900,  123\r\n"), 16, "train", 4, 18, kPlainLine,
     train_with("velocita,  900,  125\r\n")},
    {"W16_AdhesionBeyond8Bits", kPlainLine, train_with("aderenza,  900,  300\r\n"), 16, "train", 4, 18, kPlainLine,
     train_with("aderenza,  900,  255\r\n")},
    {"W16_PointValueBeyond16Bits", kPlainLine, train_with("abbattimento,  2000,  40000\r\n"), 16, "train", 4, 23,
     kPlainLine, train_with("abbattimento,  2000,  32767\r\n")},
};

// Runs the whole check with the default fault limit and keeps the diagnostics whose code equals
// "W" plus the number. The match is exact: number 1 keeps "W1" but not "W12".
std::vector<Diagnostic> warnings_of(const std::string& line, const std::string& train, int number) {
  const CheckResult r =
      check_scenario({test::test_identity(), line, train, "Prova_linea.txt", "Prova_42-.txt", kDefaultMaxFaults});
  std::vector<Diagnostic> found;
  for (const Diagnostic& d : r.report.diagnostics) {
    if (d.code == "W" + std::to_string(number)) found.push_back(d);
  }
  return found;
}

/// The model a build leaves, with or without warnings recorded.
ScenarioModel built(const std::string& line, const std::string& train, Warnings* warnings) {
  // Builds into a fresh model with the test identity from an in-memory folder.
  ScenarioModel model;
  model.identity = test::test_identity();
  MemoryFolder folder = test::folder_with(model.identity, line.c_str(), train.c_str());
  // Any exception is swallowed, so a build that stops still returns its model with its error code
  // for comparison.
  try {
    build_scenario(model, 1, folder, {nullptr, warnings});
  } catch (...) {
  }
  return model;
}

class WarningCases : public ::testing::TestWithParam<WarningCase> {};

// The warning must be raised exactly once, at its file, line and column. Its message must start
// with the catalogue meaning and ": ", its help must not be empty, and the near case must raise
// none of that number.
TEST_P(WarningCases, RaisedAtItsFieldAndNotByTheNearCase) {
  const WarningCase& c = GetParam();
  const std::vector<Diagnostic> found = warnings_of(c.line, c.train, c.number);
  ASSERT_EQ(found.size(), 1u) << c.label;
  const Diagnostic& d = found[0];
  // Content that never reaches the simulator is an error of the check.
  const bool lost = c.number == kWarnStationOverwrites || c.number == kWarnNothingRead ||
                    std::string(c.label) == "W12_MisspeltKeyword";
  EXPECT_EQ(d.loses_content, lost) << c.label;
  EXPECT_EQ(d.severity, lost ? Severity::kError : Severity::kWarning) << c.label;
  EXPECT_EQ(d.file, std::string(c.file) == "line" ? "Prova_linea.txt" : "Prova_42-.txt");
  EXPECT_EQ(d.line, c.at_line);
  EXPECT_EQ(d.column, c.column) << diagnostic_headline(d);
  // rfind at position 0 returning 0 is a starts-with test.
  EXPECT_EQ(d.message.rfind(std::string(warning_meaning(c.number)) + ": ", 0), 0u) << d.message;
  EXPECT_FALSE(d.help.empty());
  EXPECT_TRUE(warnings_of(c.near_line, c.near_train, c.number).empty()) << "the near case of " << c.label;
}

// The same input is built once recording warnings and once with a null warnings sink. The error
// code, the track, the header and both grid axes must come out equal.
TEST_P(WarningCases, NeverChangeTheCompiledBytes) {
  const WarningCase& c = GetParam();
  Warnings warnings;
  const ScenarioModel with = built(c.line, c.train, &warnings);
  const ScenarioModel without = built(c.line, c.train, nullptr);
  // Requiring recorded warnings keeps the comparison from passing when the build raised none.
  EXPECT_FALSE(warnings.empty());
  EXPECT_EQ(with.error_code, without.error_code);
  EXPECT_EQ(with.track, without.track);
  EXPECT_EQ(with.header, without.header);
  EXPECT_EQ(with.grid.x, without.grid.x);
  EXPECT_EQ(with.grid.y, without.grid.y);
}

INSTANTIATE_TEST_SUITE_P(Warnings, WarningCases, ::testing::ValuesIn(kWarningCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Every warning of the catalogue has a case here.
TEST(Warnings, EveryWarningHasACase) {
  // Each number from 1 to kHighestWarning needs at least one table entry. A new catalogue warning
  // fails this test until a case is added.
  for (int number = 1; number <= kHighestWarning; ++number) {
    const bool covered =
        std::any_of(std::begin(kWarningCases), std::end(kWarningCases), [&](const WarningCase& c) { return c.number == number; });
    EXPECT_TRUE(covered) << "W" << number;
  }
}

TEST(Warnings, TheEmbeddedScenarioHasNone) {
  Warnings warnings;
  built(test::embedded_line_text(), test::embedded_train_text(), &warnings);
  // Every warning is reported as its own failure, with its number, line and message.
  for (const Warning& w : warnings) ADD_FAILURE() << "W" << w.number << " at line " << w.line << ": " << w.message;
}

// The message shows what the bytes meant and what the simulator shows instead.
TEST(Warnings, Utf8TextShowsTheCharacterMeantAndWhatTheSimulatorShows) {
  struct Case {
    std::string name;
    std::string said;  ///< UTF-8, as printed
  };
  // For the last name, the character meant is given as a U+ code point rather than quoted.
  const Case cases[] = {
      {"CITT\xC3\x80", "the text holds UTF-8 bytes: '\xC3\x80' shows as '\xC3\x83\xE2\x82\xAC' in the simulator"},
      {"\xE2\x82\xAC 5",
       "the text holds UTF-8 bytes: '\xE2\x82\xAC' shows as '\xC3\xA2\xE2\x80\x9A\xC2\xAC' in the simulator"},
      {"\xE4\xB8\xAD", "the text holds UTF-8 bytes: U+4E2D shows as '\xC3\xA4\xC2\xB8\xC2\xAD' in the simulator"},
  };
  for (const Case& c : cases) {
    // Each name goes in as the station name on the plain line. Only the message text is compared
    // here; the field position is covered by the table.
    const std::vector<Diagnostic> found =
        warnings_of(line_with(""), train_with(station("7, 0, 0", c.name)), kWarnNotWindows1252);
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(found[0].message, std::string(warning_meaning(kWarnNotWindows1252)) + ": " + c.said);
  }
}

TEST(Warnings, AStationCellNamesWhatItReplaces) {
  // Index 13 of the table is W8_StationCellOnABoard. The assertion on its number stops the test
  // from running against another case if the table is reordered.
  const WarningCase& c = kWarningCases[13];
  ASSERT_EQ(c.number, 8);
  const std::vector<Diagnostic> found = warnings_of(c.line, c.train, 8);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].message,
            "station cell replaces an object: the station cell 60 replaces the maximum-speed board, line file line 5");
  ASSERT_EQ(found[0].notes.size(), 1u);
  EXPECT_EQ(found[0].notes[0].file, "Prova_linea.txt");
  EXPECT_EQ(found[0].notes[0].line, 5);
}

}  // namespace
}  // namespace sb
