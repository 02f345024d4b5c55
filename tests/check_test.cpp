// The check: every fault of a pair of descriptions in one pass, in order,
// each at its file, line and column; the first one exactly what the compile
// step records; what it leaves out, when it stops, and what it never changes.

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analysis/check_scenario.h"
#include "compiler/compile_step.h"
#include "model/error_catalogue.h"
#include "model/fatal_error.h"
#include "tests/test_support.h"
#include "views/check_report.h"
#include "views/diagnostic.h"

namespace sb {
namespace {

using test::kTestLineFile;
using test::kTestTrainFile;

/// The lines joined with `end` after each one.
std::string joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  // Each line, the last one included, gets `end` after it, so {"a", "b"} with the default gives
  // "a\r\nb\r\n"; the LF-only and lone-CR cases pass "\n" or "\r", and an empty list gives an
  // empty text.
  std::string text;
  for (const std::string& l : lines) text += l + end;
  return text;
}

// Runs check_scenario on the two texts under the test identity and the test file names, the names
// every expected file and note in these tests is compared against; `max` caps the diagnostics
// reported, errors and warnings alike, and defaults to kDefaultMaxFaults.
CheckResult check(const std::string& line, const std::string& train, int max = kDefaultMaxFaults) {
  return check_scenario({test::test_identity(), line, train, kTestLineFile, kTestTrainFile, max});
}

// Keeps only the error-severity diagnostics, in report order, so any warnings the check also
// reports never shift the indexes the tests compare against their expected lists.
std::vector<Diagnostic> errors_of(const CheckResult& r) {
  std::vector<Diagnostic> errors;
  for (const Diagnostic& d : r.report.diagnostics) {
    if (d.severity == Severity::kError) errors.push_back(d);
  }
  return errors;
}

/// What the compile step records for the same texts, as the diagnostic `compile` prints.
std::string compile_headline(const std::string& line, const std::string& train) {
  // A fresh model under the same identity and a memory folder holding both texts, built once by
  // the compile step: this single build, before any line is left out, is what the check's first
  // error must agree with.
  ScenarioModel model;
  model.identity = test::test_identity();
  MemoryFolder folder = test::folder_with(model.identity, line.c_str(), train.c_str());
  try {
    // A fatal build throws; its number is returned after the prefix "fatal ", which
    // FirstFaultIsWhatCompileReports recognises and strips with substr(6), e.g. "fatal 1250" back
    // to 1250.
    memorizza_percorso(model, 1, folder);
  } catch (const FatalError& fatal) {
    return "fatal " + fatal.number();
  }
  // An error_code of 0 means the build recorded no fault, reported as "clean".
  if (model.error_code == 0) return "clean";
  // Otherwise the recorded fault is turned into a diagnostic against the same file names and texts
  // and reduced to its headline, the form compared with the check's first error.
  return diagnostic_headline(diagnose(model, DescriptionTexts{kTestLineFile, kTestTrainFile, line, train}));
}

// ---- Several independent faults, every one found, in order -------------------

struct Expected {
  const char* file;  ///< nullptr: no file
  int line;          ///< 0: none
  int column;        ///< 0: none
  // Compared as text with Diagnostic::code, e.g. "21", or for a fatal build its number, such as
  // "1250".
  const char* code;
};

// One scenario of several independent faults: a label naming the test instance, the two
// description texts, and every error the check must report, in the order it reports them.
struct MultiCase {
  const char* label;
  std::string line;
  std::string train;
  std::vector<Expected> errors;
};

// gtest prints a parameter through PrintTo; printing only the label keeps the long description
// texts out of test names and failure output.
void PrintTo(const MultiCase& c, std::ostream* os) { *os << c.label; }

const std::string kGeneral = "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n";
const std::string kTrainHead = "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    100\r\n";

// Order matters: later tests take case 1 for the tab and quote checks and case 3 for the short
// line, and FirstFaultIsWhatCompileReports walks every case.
const MultiCase kMultiCases[] = {
    {"LineThenTrainCrLf",
     kGeneral + joined({"indicatori_vmax,  1000,  100,  110,  120,  0,  ,  ,  ,  0",  // 5
                        "indicatori_vmax,  1010,  90,  100,  105,  0,  ,  ,  ,  0",   // 6: 21, the same cell
                        "curva,  3000,  100",                                         // 7: 103, no class
                        "cartello_indicatore,  16950,  FINE",                         // 8: 15, beyond
                        "[fine]"}),
     kTrainHead + joined({"segnale,    1050,   1, 5, 1,  0, 0,    0,  0,0,0, 0",  // 4: stops for the 15 left
                          "segnale,    1060,   1, 5, 1,  0, 0,    0,  0,0,0, 0",  // 5: 16, the same cell
                          "abbattimento,  1000,  5",                              // 6: 7, cell 20: a mark only
                          "abbattimento,  1100,  5",                              // 7: 7, cell 22: the signal
                          "velocita,   900,   1a0",                               // 8: 25, malformed
                          "[fine]"}),
     {{"line", 6, 19, "21"},
      {"line", 7, 1, "103"},
      {"train", 4, 13, "15"},
      {"train", 5, 13, "16"},
      {"train", 7, 16, "7"},
      {"train", 8, 20, "25"}}},
    {"TabsQuotesAndLfOnly",
     joined({"[generale]", "lunghezza percorso,\t10000", "[pendenze]", "pendenza,\t0,\t0", "[fine]"}, "\n"),
     joined({"[generale]", "velocita, 0, 100",
             "stazione,\t2750, 12, 500, 0, 0, 1, 1,1,0, 4,1,1, 0, 7,0,0, \"RIFREDI, FI\"",  // 3: cell 60
             "segnale,\t2950,\t1, 5, 1,  0, 0,    0,  0,0,0, 0",                            // 4: 16 on cell 60
             "  segnale, \"2950x\", 1",                                                     // 5: 25 in quotes
             "stazione, 2775, 12, 500, 0, 0, 1, 1,1,0, 4,1,1, 0, 7,0,0, X",                 // 6: 8
             "[fine]"},
            "\n"),
     {{"train", 4, 10, "16"}, {"train", 5, 12, "25"}, {"train", 6, 11, "8"}}},
    {"LoneCrLineEnds",
     joined({"[generale]", "lunghezza percorso, 10000", "ripetizione segnali 4 codici, 1040, 9500", "[pendenze]",
             "pendenza, 0, 0", "[fine]"},
            "\r"),
     joined({"[generale]", "velocita, 0, 100", "stazione, 2750, 12, 550, 0, 0, 1, 1,1,0, 4,1,1, 0, 7,0,0, A", "[fine]"},
            "\r"),
     {{"line", 3, 31, "3"}, {"train", 3, 21, "9"}}},
    {"TooFewValuesLeavesTheShortLineOut",
     kGeneral + "[fine]\r\n",
     kTrainHead + joined({"segnale,    1050,   1, 5, 1,  0, 0,    0,  0,0,0",  // 4: ten values
                          "segnale,    2050,   1, 5, 1,  0, 0,    0,  0,0,0, 0",
                          "segnale,    2060,   1, 5, 1,  0, 0,    0,  0,0,0, 0", "[fine]"}),
     // The keyword of line 5 is read as the tempo of line 4, which is named at its own keyword; line 4
     // is left out and line 5 read again.
     {{"train", 4, 1, "25"}, {"train", 6, 13, "16"}}},
    {"PostPassAndStamp",
     kGeneral + "[fine]\r\n",
     kTrainHead + joined({"rallentamento,   5000,   120,  500,  0,  0,  0", "abbattimento,  4800,  0",
                          "abbattimento,  4750,  0", "abbattimento,  4700,  0", "abbattimento,  50,  100", "[fine]"}),
     {{nullptr, 0, 0, "1250"}, {nullptr, 0, 0, "12"}}},
};

class CheckFindsEveryFault : public ::testing::TestWithParam<MultiCase> {};

TEST_P(CheckFindsEveryFault, InOrderWithFileLineAndColumn) {
  const MultiCase& c = GetParam();
  // Each case is checked in one call; the report, the model and the stop text all come from this
  // one result.
  const CheckResult r = check(c.line, c.train);
  const std::vector<Diagnostic> errors = errors_of(r);
  // ASSERT rather than EXPECT, so the loop below never indexes past either list; on a mismatch the
  // whole report text is printed.
  ASSERT_EQ(errors.size(), c.errors.size()) << check_report_text(r.report);
  // The report's own error count must equal the number of error diagnostics, so no error is
  // counted without being listed.
  EXPECT_EQ(r.report.errors, static_cast<int>(c.errors.size()));
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const Diagnostic& d = errors[i];
    const Expected& e = c.errors[i];
    SCOPED_TRACE("error " + std::to_string(i + 1) + ": " + diagnostic_headline(d));
    EXPECT_EQ(d.code, e.code);
    // The "line" or "train" tag maps to the test file name; a nullptr file, as in the post-pass
    // and stamp case, must match an empty optional.
    const std::optional<std::string> file =
        e.file ? std::optional<std::string>(std::string(e.file) == "line" ? kTestLineFile : kTestTrainFile) : std::nullopt;
    EXPECT_EQ(d.file, file);
    // An expected line or column of 0 must match an empty optional, as for the post-pass faults,
    // which have no place in a file.
    EXPECT_EQ(d.line, e.line ? std::optional<int>(e.line) : std::nullopt);
    EXPECT_EQ(d.column, e.column ? std::optional<int>(e.column) : std::nullopt);
    // Whenever a column is given its end column must be set and lie past it, so the underline is
    // at least one character wide.
    if (d.column) {
      EXPECT_GT(*d.end_column, *d.column);
    }
    // Every later fault says it was found with earlier lines left out.
    const bool marked = std::any_of(d.notes.begin(), d.notes.end(), [](const DiagnosticNote& n) {
      // rfind at position 0 tests that the note starts with the phrase; the first error, found on
      // the texts as given, must carry no such note, and every later one must.
      return n.message.rfind("found after leaving out ", 0) == 0;
    });
    EXPECT_EQ(marked, i > 0);
  }
}

// The label becomes the instance name, so it may hold only letters, digits and underscores, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(Check, CheckFindsEveryFault, ::testing::ValuesIn(kMultiCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The first fault is the one the compile step records: same code, place and position.
TEST(Check, FirstFaultIsWhatCompileReports) {
  for (const MultiCase& c : kMultiCases) {
    SCOPED_TRACE(c.label);
    const CheckResult r = check(c.line, c.train);
    const std::string compiled = compile_headline(c.line, c.train);
    // A fatal compile, as in the stamp case, throws instead of recording a code; the check then
    // keeps that number as stamp_fault and as the code of its first error.
    if (compiled.rfind("fatal ", 0) == 0) {
      EXPECT_EQ(r.stamp_fault, std::stoi(compiled.substr(6)));
      EXPECT_EQ("fatal " + errors_of(r).front().code, compiled);
    } else {
      // For a recorded fault the whole headline must match as text, so code, file, line and column
      // agree at once.
      EXPECT_EQ(diagnostic_headline(errors_of(r).front()), compiled);
      // The check's model comes from its first build, on the texts as given, so its error_code
      // equals the first error's code.
      EXPECT_EQ(r.model.error_code, std::stoi(errors_of(r).front().code));
    }
  }
}

TEST(Check, QuotesTheLineAtFaultFromTheTextsAsGiven) {
  // Case 1 has tabs and LF-only ends; the quoted source lines must keep their tabs and leading
  // blanks, which shows they are taken from the texts as given and not from a text with lines
  // already blanked.
  const MultiCase& c = kMultiCases[1];
  const CheckResult r = check(c.line, c.train);
  // Guards the two indexes read below.
  ASSERT_GE(r.report.diagnostics.size(), 2u);
  EXPECT_EQ(r.report.diagnostics[0].source_line, "segnale,\t2950,\t1, 5, 1,  0, 0,    0,  0,0,0, 0");
  EXPECT_EQ(r.report.diagnostics[1].source_line, "  segnale, \"2950x\", 1");
  // The quoted field is underlined with its quotes.
  EXPECT_EQ(*r.report.diagnostics[1].end_column - *r.report.diagnostics[1].column, 7);
}

TEST(Check, NamesTheOccupantOfATakenCellWithItsLine) {
  const CheckResult r = check(kMultiCases[1].line, kMultiCases[1].train);
  const std::vector<DiagnosticNote>& notes = r.report.diagnostics.at(0).notes;
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes[0].message, "cell 60 is taken by the station RIFREDI, FI, train file line 3");
  EXPECT_EQ(notes[0].file, kTestTrainFile);
  EXPECT_EQ(notes[0].line, 3);
}

TEST(Check, AValueTakenFromTheNextLineNamesTheShortLine) {
  const CheckResult r = check(kMultiCases[3].line, kMultiCases[3].train);
  const Diagnostic& d = r.report.diagnostics.at(0);
  EXPECT_EQ(d.line, 4);
  EXPECT_EQ(d.column, 1);
  EXPECT_EQ(d.message, "segnale takes 11 values; this line has 10");
  ASSERT_FALSE(d.notes.empty());
  EXPECT_EQ(d.notes[0].line, 5);  // the line whose first field was taken
  EXPECT_EQ(d.notes[0].message, "so the first field of line 5 was read as its value 11");
}

TEST(Check, APositionBeyondTheTrackInTheLineFileIsReportedOnce) {
  // The train description stops at each of these signals in turn as long as
  // the line leaves its code 15: leaving out the line's element ends that.
  std::string signals;
  for (int p = 1000; p <= 5000; p += 1000)
    signals += "segnale, " + std::to_string(p) + ", 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n";
  const CheckResult r = check(kGeneral + "pendenza, 90000, 0\r\n[fine]\r\n", kTrainHead + signals + "[fine]\r\n");
  // One error, not one per signal: after the first, the check leaves out the line file's gradient,
  // so no later signal meets code 15 again.
  ASSERT_EQ(r.report.errors, 1) << check_report_text(r.report);
  const Diagnostic& d = r.report.diagnostics[0];
  EXPECT_EQ(d.code, "15");
  EXPECT_EQ(d.line, 4);  // the first signal: where compile reports it
  ASSERT_FALSE(d.notes.empty());
  EXPECT_EQ(d.notes[0].file, kTestLineFile);
  EXPECT_EQ(d.notes[0].line, 5);
}

TEST(Check, AnUnevenProgressiveIsNamedAndLeftOut) {
  const std::string line =
      "[generale]\r\nlunghezza percorso,    10000\r\nprogressiva chilometrica uno,  0,  25,  0\r\n"
      "progressiva chilometrica due,  1030,  0,  0\r\n[pendenze]\r\npendenza,  0,   0\r\n[fine]\r\n";
  const CheckResult r = check(line, kTrainHead + "[fine]\r\n");
  ASSERT_EQ(r.report.errors, 2) << check_report_text(r.report);
  for (int i = 0; i < 2; ++i) {
    const Diagnostic& d = r.report.diagnostics[static_cast<std::size_t>(i)];
    EXPECT_EQ(d.code, "2");
    EXPECT_EQ(d.line, std::nullopt);  // as compile reports it
    ASSERT_FALSE(d.notes.empty());
    EXPECT_EQ(d.notes[0].line, 3 + i);
  }
}

// ---- When a check stops --------------------------------------------------------

struct StopCase {
  // One way the check stops: its instance label, the line text, the one error code expected, and
  // the start of the note that explains the stop.
  const char* label;
  std::string line;
  const char* code;
  const char* reason;  ///< the start of the note that says why
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.label; }

class CheckStops : public ::testing::TestWithParam<StopCase> {};

TEST_P(CheckStops, OnceWhenNothingFurtherCanBeChecked) {
  const StopCase& c = GetParam();
  // A valid train with one signal, so whatever stops the check comes from the line text.
  const CheckResult r = check(c.line, kTrainHead + "segnale, 100, 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n[fine]\r\n");
  ASSERT_EQ(r.report.errors, 1) << check_report_text(r.report);
  EXPECT_EQ(r.report.diagnostics[0].code, c.code);
  // rfind at 0 tests that nothing_further starts with the expected reason; the full text is
  // printed on failure.
  EXPECT_EQ(r.nothing_further.rfind(c.reason, 0), 0u) << r.nothing_further;
  // The stop text is also the last note of the only error, so the report itself says why nothing
  // more follows.
  EXPECT_EQ(r.report.diagnostics[0].notes.back().message, r.nothing_further);
  // None of these line texts leaves a track, which is why no later build can check anything
  // further.
  EXPECT_FALSE(r.model.has_track());
}

// A missing, refused (1000001 m, code 1) or malformed length, an empty line file and a missing
// [generale] section each stop after one error; only the missing section gives a reason other than
// the missing length.
INSTANTIATE_TEST_SUITE_P(
    Check, CheckStops,
    ::testing::Values(StopCase{"NoLength", "[generale]\r\nsfondo uno, 1\r\n[pendenze]\r\npendenza, 0, 1\r\n[fine]\r\n",
                               "25", "without a line length"},
                      StopCase{"LengthRefused", "[generale]\r\nlunghezza percorso, 1000001\r\n[fine]\r\n", "1",
                               "without a line length"},
                      StopCase{"LengthMalformed", "[generale]\r\nlunghezza percorso, 10x00\r\n[fine]\r\n", "25",
                               "without a line length"},
                      StopCase{"NoGeneralSection", "lunghezza percorso, 10000\r\n[fine]\r\n", "102",
                               "nothing of the line description"},
                      StopCase{"EmptyLineFile", "", "25", "without a line length"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(Check, AFaultBeforeTheLengthIsLeftOutAndTheCheckGoesOn) {
  // The repetition line comes before the length line; the first build stops on it with code 3, and
  // with that line left out the length is read.
  const std::string line =
      "[generale]\r\nripetizione segnali 4 codici, 1040, 9500\r\nlunghezza percorso, 10000\r\n[pendenze]\r\n"
      "pendenza, 0, 0\r\n[fine]\r\n";
  const CheckResult r = check(line, kTrainHead +
                                        "segnale, 1050, 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\nsegnale, 1060, 1, 5, 1, "
                                        "0, 0, 0, 0,0,0, 0\r\n[fine]\r\n");
  // Exactly two errors: code 3 from the first build, then code 16 from the train's second signal
  // at 1060 m, which falls in the cell of the one at 1050 m.
  ASSERT_EQ(r.report.errors, 2) << check_report_text(r.report);
  EXPECT_EQ(r.report.diagnostics[0].code, "3");
  EXPECT_FALSE(r.model.has_track());  // the first build, of the texts as given
  EXPECT_EQ(r.report.diagnostics[1].code, "16");
  // An empty nothing_further means the check did not stop early.
  EXPECT_TRUE(r.nothing_further.empty());
}

TEST(Check, StopsAtMaxAndSaysSo) {
  std::string signals;
  // Ten pairs of signals 10 m apart, 1050 and 1060, 1150 and 1160, and so on; the second of each
  // pair falls in the first one's cell, so the full check finds ten errors.
  for (int i = 0; i < 10; ++i)
    signals += "segnale, " + std::to_string(1050 + 100 * i) +
               ", 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n"
               "segnale, " +
               std::to_string(1060 + 100 * i) + ", 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n";
  const std::string train = kTrainHead + signals + "[fine]\r\n";
  EXPECT_EQ(check(kGeneral + "[fine]\r\n", train).report.errors, 10);
  // With max 3 the count stops at three, and the third error's last note says more may follow.
  const CheckResult limited = check(kGeneral + "[fine]\r\n", train, 3);
  EXPECT_EQ(limited.report.errors, 3);
  EXPECT_EQ(limited.report.diagnostics[2].notes.back().message, "stopped after 3 errors: more may follow");
}

/// Five signals whose time 50 is raised to 101: five warnings, no error.
std::string five_raised_times() {
  std::string signals;
  for (int i = 0; i < 5; ++i) signals += "segnale, " + std::to_string(2000 + 1000 * i) + ", 2, 4, 1, 3, 0, 1, 1, 0, 0, 50\r\n";
  return kTrainHead + signals + "[fine]\r\n";
}

TEST(Check, MaxBoundsTheWarningsAsItBoundsTheErrors) {
  const std::string line = kGeneral + "[fine]\r\n";
  ASSERT_EQ(check(line, five_raised_times()).report.warnings, 5);
  // Values under 5 show warnings are cut just as errors are; 5 and 6 show that a max at or above
  // the count reports all five and no more.
  for (const int max : {1, 2, 4, 5, 6}) {
    const CheckResult r = check(line, five_raised_times(), max);
    EXPECT_EQ(r.report.errors, 0) << max;
    EXPECT_EQ(r.report.warnings, std::min(max, 5)) << max;
    // The diagnostics hold only these warnings, so their number equals the warnings count.
    EXPECT_EQ(r.report.diagnostics.size(), static_cast<std::size_t>(std::min(max, 5))) << max;
  }
}

/// How many times `part` is in `text`.
int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  // The search restarts one byte after each match, so overlapping matches count: "aa" is found
  // twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Up to four lines left out are named one by one; more are counted.
TEST(Check, TheLinesLeftOutAreNamedUpToFourThenCounted) {
  std::string signals;
  for (int i = 0; i < 7; ++i)
    signals += "segnale, " + std::to_string(1050 + 100 * i) + ", 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\nsegnale, " +
               std::to_string(1060 + 100 * i) + ", 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n";
  const CheckResult r = check(kGeneral + "[fine]\r\n", kTrainHead + signals + "[fine]\r\n");
  const std::vector<Diagnostic> errors = errors_of(r);
  ASSERT_EQ(errors.size(), 7u) << check_report_text(r.report);
  const std::string lead = "found after leaving out ";
  for (std::size_t k = 0; k < errors.size(); ++k) {
    std::string said;
    // If several notes start with the lead, the last one is kept; if none does, `said` stays
    // empty.
    for (const DiagnosticNote& note : errors[k].notes) {
      if (note.message.rfind(lead, 0) == 0) said = note.message;
    }
    SCOPED_TRACE(said);
    if (k == 0) {
      EXPECT_EQ(said, "");
      continue;
    }
    ASSERT_NE(said, "") << "error " << k + 1;
    if (k <= 4) {
      // The later signal of each pair (train file lines 5, 7, 9, 11) was left out.
      EXPECT_EQ(occurrences(said, "train file line "), static_cast<int>(k));
      for (std::size_t i = 0; i < k; ++i) {
        EXPECT_NE(said.find("line " + std::to_string(5 + 2 * i)), std::string::npos) << i;
      }
    } else {
      // From the sixth error on, k = 5, no line is named and the note gives a count instead, "5
      // lines" for the sixth.
      EXPECT_EQ(occurrences(said, "train file line "), 0);
      EXPECT_NE(said.find(std::to_string(k) + " lines"), std::string::npos);
    }
  }
}

// A keyword of the descriptions' Windows-1252 text is quoted in UTF-8 wherever
// the diagnostic shows it: its message, its notes and its quoted line.
TEST(Check, AKeywordQuotedInANoteIsConvertedFromWindows1252) {
  // The first signal's keyword holds byte 0xB0 and its line has ten values, one short of a
  // signal's eleven, so the fault names that line by its keyword; the plain signal after it is the
  // line whose first field gets read as a value.
  const std::string train = kTrainHead + "segnale n\xB0 4,    1050,   1, 5, 1,  0, 0,    0,  0,0,0\r\n"
                            "segnale,    2050,   1, 5, 1,  0, 0,    0,  0,0,0, 0\r\n[fine]\r\n";
  const CheckResult r = check(kGeneral + "[fine]\r\n", train);
  const std::vector<Diagnostic> errors = errors_of(r);
  ASSERT_FALSE(errors.empty()) << check_report_text(r.report);
  const std::string text = check_report_text(r.report);
  // The converted byte pair C2 B0 must appear in the text report.
  EXPECT_NE(text.find("segnale n\xC2\xB0 4"), std::string::npos) << text;
  // "n" followed by the raw byte cannot match the converted "n", C2, B0, so this only finds text
  // left unconverted.
  EXPECT_EQ(text.find("n\xB0"), std::string::npos) << text;
  std::string notes;
  for (const auto& note : errors[0].notes) notes += note.message + "\n";
  // The first error's message and notes are searched directly as well, not only through the text
  // report.
  EXPECT_EQ((errors[0].message + notes).find("n\xB0"), std::string::npos) << notes;
  const std::string json = check_report_json(r.report);
  // nlohmann's parser refuses invalid UTF-8 in strings, so accept also fails if a raw byte reached
  // the JSON report.
  EXPECT_TRUE(nlohmann::json::accept(json));
}

// What a message quotes of a field is Windows-1252 text too: shown in UTF-8.
TEST(Check, AFieldQuotedInAMessageIsConvertedFromWindows1252) {
  // Each field puts byte 0xE0 in a value: a speed, a signal position, an adhesion value, a
  // slowdown speed. "10\xE0" "50" is written as two literals because one hex escape would
  // otherwise take in the digits 5 and 0.
  for (const std::string field : {"velocita, 900, 1\xE0", "segnale, 10\xE0" "50, 1, 5, 1,  0, 0,    0,  0,0,0, 0",
                                  "aderenza, 0, 9\xE0", "rallentamento, 5000, 3\xE0, 500, 0, 0, 0"}) {
    SCOPED_TRACE(field);
    const CheckResult r = check(kGeneral + "[fine]\r\n", kTrainHead + field + "\r\n[fine]\r\n");
    const std::vector<Diagnostic> errors = errors_of(r);
    ASSERT_FALSE(errors.empty()) << check_report_text(r.report);
    // Message, help and every note are searched together, since the field may be quoted in any of
    // them.
    std::string said = errors[0].message + "\n" + errors[0].help;
    for (const auto& note : errors[0].notes) said += "\n" + note.message;
    // Its UTF-8 pair C3 A0 must be present, and the raw byte gone from all of it.
    EXPECT_NE(said.find("\xC3\xA0"), std::string::npos) << said;
    EXPECT_EQ(said.find("\xE0"), std::string::npos) << said;
    EXPECT_TRUE(nlohmann::json::accept(check_report_json(r.report)));
  }
}

// The note of a signalling-pass fault names the signal's line by its keyword as written.
TEST(Check, AKeywordNamedByASignallingPassNoteIsConvertedFromWindows1252) {
  // Cells 43 and 44 hold boards: the signal in cell 45, near the slowdown's warning, gets no point.
  const std::string line = "[generale]\r\nlunghezza percorso, 10000\r\n[cartelli]\r\n"
                           "indicatori_vmax, 2150, 100, 100, 100, 0, , , , 0\r\ncartello_indicatore, 2100, (PONTE)\r\n"
                           "[fine]\r\n";
  const std::string train = kTrainHead + "segnale n\xB0 4, 2200, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\n"
                            "rallentamento, 3650, 30, 500, 0, 0, 0\r\n[fine]\r\n";
  const CheckResult r = check(line, train);
  const std::vector<Diagnostic> errors = errors_of(r);
  ASSERT_EQ(errors.size(), 1u) << check_report_text(r.report);
  EXPECT_EQ(errors[0].code, "11");
  ASSERT_FALSE(errors[0].notes.empty());
  EXPECT_EQ(errors[0].notes[0].message,
            "the compiler added these points for the signal of the 'segnale n\xC2\xB0 4' line 4 of the train file");
}

TEST(Check, ACleanScenarioHasNoDiagnosticAndKeepsItsModel) {
  // The embedded descriptions build without fault, so nothing is reported, neither errors nor
  // warnings.
  const CheckResult r = check(test::embedded_line_text(), test::embedded_train_text());
  EXPECT_EQ(r.report.errors, 0);
  EXPECT_EQ(r.report.warnings, 0) << check_report_text(r.report);
  EXPECT_TRUE(r.report.diagnostics.empty());
  // The check's model must equal a plain compile's track, header and grid, so with nothing at
  // fault the check's build is exactly the compile's build.
  const test::Parsed compiled = test::compile(test::embedded_line_text().c_str(), test::embedded_train_text().c_str());
  EXPECT_EQ(r.model.track, compiled.model.track);
  EXPECT_EQ(r.model.header, compiled.model.header);
  EXPECT_EQ(r.model.grid.x, compiled.model.grid.x);
  // Provenance cells must be filled even when there is nothing to report.
  EXPECT_FALSE(r.provenance.cells.empty());
}

// The check always ends: each build leaves out one more line, whatever the texts.
TEST(Check, EveryRoundLeavesOutALineSoTheCheckEnds) {
  std::string train = kTrainHead;
  for (int i = 0; i < 60; ++i) train += "segnale, 1050, 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n";
  const CheckResult r = check(kGeneral + "[fine]\r\n", train + "[fine]\r\n");
  EXPECT_EQ(r.report.errors, 59);
}

// ---- Leaving a line out ----------------------------------------------------------

TEST(LeaveOut, BlanksTheLinesAndKeepsEveryLineEnd) {
  struct Case {
    std::string text;
    int first, last;
    std::string expected;
    bool changed;
  };
  // Each case gives a text, the first and last line counted from 1, the text expected, and whether
  // anything changed. Every byte of a line becomes a space, tabs and quotes too, so columns keep
  // their place; "\r\n", "\n" and a lone "\r" each end one line, and a quote does not carry a line
  // across its end.
  const Case cases[] = {
      {"a\r\nbb\r\nc\r\n", 2, 2, "a\r\n  \r\nc\r\n", true},
      {"a\r\n\tb,\t1\r\nc\r\n", 2, 2, "a\r\n     \r\nc\r\n", true},  // tabs too
      {"a\nbb\nc", 2, 3, "a\n  \n ", true},
      {"a\rbb\rc", 1, 1, " \rbb\rc", true},
      {"a\r\n  \r\nc", 2, 2, "a\r\n  \r\nc", false},
      {"a\r\nb", 5, 5, "a\r\nb", false},
      {"a\r\nbb\r\nc", 3, 3, "a\r\nbb\r\n ", true},
      // A lone CR, then a line, then an LF: the two line ends stay two.
      {"x\r,\t\ny", 2, 2, "x\r  \ny", true},
      {"\"q\r\nr\",z", 1, 2, "  \r\n    ", true},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    // leave_out changes the text in place and returns whether a byte changed: lines already blank,
    // or a range past the last line, give false and leave the text as it was.
    EXPECT_EQ(leave_out(text, c.first, c.last), c.changed) << c.text;
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
}  // namespace sb
