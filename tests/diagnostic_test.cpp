// Diagnostics as they are printed: the headline, the quoted line with its
// caret under the field (tabs, long lines, Windows-1252 text), the notes and
// help, and the JSON keys other tools rely on.

#include "views/diagnostic.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "model/model.h"
#include "views/check_report.h"

namespace sb {
namespace {

using json = nlohmann::ordered_json;

Diagnostic at(const std::string& source, int column, int end_column) {
  Diagnostic d;
  d.file = "Prova_42-.txt";
  d.line = 7;
  d.column = column;
  d.end_column = end_column;
  d.code = "16";
  d.message = "signal on an occupied cell (position 1050 m)";
  d.source_line = source;
  return d;
}

// Splits on line feeds and drops any text after the last one; every formatted diagnostic ends with
// a line feed.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  return out;
}

// Each reset removes one part of the place, and the headline starts with what is left.
// rfind(prefix, 0) == 0 tests that it starts with the prefix.
TEST(Diagnostic, HeadlineHasAsMuchOfThePlaceAsIsKnown) {
  Diagnostic d = at("x", 3, 5);
  EXPECT_EQ(diagnostic_headline(d),
            "Prova_42-.txt:7:3: error 16: signal on an occupied cell (position 1050 m) [scenario_builder explain 16]");
  d.column.reset();
  EXPECT_EQ(diagnostic_headline(d).rfind("Prova_42-.txt:7: error 16: ", 0), 0u);
  d.line.reset();
  EXPECT_EQ(diagnostic_headline(d).rfind("Prova_42-.txt: error 16: ", 0), 0u);
  d.file.reset();
  EXPECT_EQ(diagnostic_headline(d).rfind("error 16: ", 0), 0u);
  d.severity = Severity::kWarning;
  d.code = "W3";
  EXPECT_EQ(diagnostic_headline(d).rfind("warning W3: ", 0), 0u);
  EXPECT_TRUE(diagnostic_headline(d).ends_with(" [scenario_builder explain W3]"));
}

TEST(Diagnostic, CaretUnderlinesTheFieldAndKeepsTheTabsBeforeIt) {
  // In "segnale,\t1050,\t1" the tab is character 9 and "1050" is characters 10 to 13. The caret
  // line copies the tab before the field, so the caret lines up at any tab width.
  Diagnostic d = at("segnale,\t1050,\t1", 10, 14);
  d.notes.push_back({"Prova_42-.txt", 3, "cell 22 is taken by the signal, train file line 3"});
  d.help = "Move it.";
  EXPECT_EQ(lines(format_diagnostic(d)),
            (std::vector<std::string>{diagnostic_headline(d), " 7 | segnale,\t1050,\t1", "   |         \t^~~~",
                                      "note: cell 22 is taken by the signal, train file line 3", "help: Move it."}));
}

TEST(Diagnostic, CaretCountsCharactersNotBytes) {
  // "CITTÀ" came from Windows-1252: one character, two bytes of UTF-8.
  const Diagnostic d = at("CITT\xC3\x80, 12", 8, 10);
  EXPECT_EQ(lines(format_diagnostic(d))[2], "   |        ^~");
}

TEST(Diagnostic, AnEmptyFieldGetsOneCaret) {
  // In "a, ,b", column 4 is the comma right after the empty field. Equal column and end still get
  // one caret, at three blanks.
  const Diagnostic d = at("a, ,b", 4, 4);
  EXPECT_EQ(lines(format_diagnostic(d))[2], "   |    ^");
}

TEST(Diagnostic, ALongLineIsShownAroundTheField) {
  std::string source(1000, 'x');
  // "1234" fills indexes 700 to 703, which are columns 701 to 704. The quote is a window with an
  // ellipsis on both sides, and the caret's index in its line points at the field in the quote,
  // because both lines share the same prefix width.
  source.replace(700, 4, "1234");
  const Diagnostic d = at(source, 701, 705);
  const std::vector<std::string> printed = lines(format_diagnostic(d));
  const std::string& quoted = printed[1];
  const std::string& caret = printed[2];
  EXPECT_LT(quoted.size(), 300u);
  EXPECT_NE(quoted.find(" | ..."), std::string::npos);
  EXPECT_TRUE(quoted.ends_with("..."));
  EXPECT_EQ(quoted.substr(caret.find('^'), 4), "1234");
  EXPECT_EQ(caret.substr(caret.find('^')), "^~~~");
}

// Up to 200 characters a line is quoted whole; from 201 on, a window of 200
// around the field, with an ellipsis where it was cut.
TEST(Diagnostic, ALineIsCutFromItsTwoHundredAndFirstCharacter) {
  // The sizes sit on both sides of 200 and 400. With the field at column 1, the window starts at
  // the line's beginning, so a cut line shows no leading ellipsis, just its first 200 characters
  // and a trailing one.
  for (const std::size_t size : {199u, 200u, 201u, 250u, 399u, 400u}) {
    SCOPED_TRACE(size);
    std::string source(size, 'x');
    source.replace(0, 4, "1234");
    const std::string quoted = lines(format_diagnostic(at(source, 1, 5)))[1];
    const std::string lead = " 7 | ";
    ASSERT_EQ(quoted.rfind(lead, 0), 0u) << quoted;
    const std::string shown = quoted.substr(lead.size());
    if (size <= 200) {
      EXPECT_EQ(shown, source);
    } else {
      EXPECT_EQ(shown, source.substr(0, 200) + "...");
    }
  }
}

TEST(Diagnostic, ControlCharactersAreNotPrinted) {
  const Diagnostic d =
      at("a\x01"
         "b, 1",
         6, 7);
  // The \x01 is quoted as a single blank and the rest of the line stays as it is.
  EXPECT_EQ(lines(format_diagnostic(d))[1], " 7 | a b, 1");
}

// Each control character is one blank in the quote, so the caret keeps its
// column; printable text (a no-break space, a tab) is quoted as it is.
TEST(Diagnostic, EveryControlCharacterIsBlankedInTheQuote) {
  struct Case {
    const char* control;
    const char* shown;
  };
  // The first four are one-byte controls, including DEL. The next three are C1 controls, two UTF-8
  // bytes each, and each becomes one blank. The no-break space and the plain space are quoted as
  // they are.
  for (const Case c : {Case{"\x01", " "}, Case{"\x1b", " "}, Case{"\x1f", " "}, Case{"\x7f", " "},
                       Case{"\xC2\x80", " "}, Case{"\xC2\x85", " "}, Case{"\xC2\x9F", " "},
                       Case{"\xC2\xA0", "\xC2\xA0"}, Case{" ", " "}}) {
    const Diagnostic d = at(std::string("a") + c.control + "b, 12", 6, 8);
    const std::vector<std::string> printed = lines(format_diagnostic(d));
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[1], std::string(" 7 | a") + c.shown + "b, 12") << testing::PrintToString(c.control);
    // The field starts at column 6 (a, the control, b, comma, space), so the caret sits five
    // blanks past the prefix whatever the control was.
    EXPECT_EQ(printed[2], "   |      ^~") << testing::PrintToString(c.control);
  }
}

// A stamp fault names what holds cell 1, and never calls a free cell taken:
// the other stamp place, in the profile, may be the one that was taken.
TEST(Diagnostic, AStampFaultNamesTheOccupantOfCellOneOnlyWhenThereIsOne) {
  struct Case {
    std::uint8_t type;
    bool taken;
  };
  // An empty cell and a mountain marker count as free, so they get no note; a signal, a point or a
  // speed board hold cell 1.
  for (const Case c : {Case{kEmptyCell, false}, Case{kMountainMarker, false}, Case{kSignal, true},
                       Case{kAbbattimento, true}, Case{kSpeedBoard, true}}) {
    ScenarioModel m;
    m.identity = {"Prova", "42"};
    // 341 cells, indexes 0 to 340, with track_upper at the last index. word1 gives cell 1 some
    // value.
    m.track.assign(341, TrackCell{});
    m.track_upper = 340;
    m.track[1].type = c.type;
    m.track[1].word1 = 7;
    for (const int number : {1250, 1251}) {
      const Diagnostic d = diagnose_stamp(number, m, DescriptionTexts{"Prova_linea.txt", "Prova_42-.txt", "", ""}, nullptr);
      EXPECT_EQ(d.code, std::to_string(number));
      int taken = 0;
      // The trailing space in "cell 1 " keeps cells such as 10 or 12 from being counted.
      for (const DiagnosticNote& note : d.notes) taken += note.message.find("cell 1 ") != std::string::npos;
      EXPECT_EQ(taken, c.taken ? 1 : 0) << "cell type " << int{c.type} << ", fault " << number;
    }
  }
}

// A taken cell the model names outside its track is not looked up: the
// diagnostic is made all the same, without a note for it.
TEST(Diagnostic, ATakenCellOutsideTheTrackIsPassedOver) {
  ScenarioModel m;
  m.identity = {"Prova", "42"};
  m.track.assign(341, TrackCell{});
  m.track_upper = 340;
  m.track[21].type = kSignal;
  m.error_code = 16;
  m.error_position = 1050;
  m.fault_source.file = FaultSource::File::kTrain;
  m.fault_source.line = 1;
  const DescriptionTexts texts{"Prova_linea.txt", "Prova_42-.txt", "", "segnale, 1050, 1, 5\r\n"};
  // Each value lies outside indexes 0 to 340: one below, one and two past the end, and far past
  // it. diagnose must not throw and must add no "is taken by" note.
  for (const std::int64_t cell : {-1, 341, 342, 100000}) {
    m.fault_source.cell = cell;
    Diagnostic d;
    ASSERT_NO_THROW(d = diagnose(m, texts, nullptr)) << cell;
    EXPECT_EQ(d.code, "16");
    for (const DiagnosticNote& note : d.notes) EXPECT_EQ(note.message.find("is taken by"), std::string::npos) << cell;
  }
  // Cell 21 is inside the track and holds the signal, so the first note names it.
  m.fault_source.cell = 21;
  const Diagnostic d = diagnose(m, texts, nullptr);
  ASSERT_FALSE(d.notes.empty());
  EXPECT_EQ(d.notes[0].message.rfind("cell 21 is taken by", 0), 0u) << d.notes[0].message;
}

TEST(Diagnostic, NoQuoteWithoutALineOrItsText) {
  Diagnostic d = at("", 0, 0);
  d.column.reset();
  d.help = "Fix it.";
  // With an empty source line and no column there is no quote or caret, only the headline and the
  // help line.
  EXPECT_EQ(lines(format_diagnostic(d)).size(), 2u);
}

TEST(Diagnostic, LineOfUsesTheReadersLineEnds) {
  const std::string text = "one\r\ntwo\nthree\rfour";
  // A line may end with CRLF, LF or a bare CR. A line number past the end gives an empty string,
  // and so does the line after a final ending in "a\r\n".
  EXPECT_EQ(line_of(text, 1), "one");
  EXPECT_EQ(line_of(text, 2), "two");
  EXPECT_EQ(line_of(text, 3), "three");
  EXPECT_EQ(line_of(text, 4), "four");
  EXPECT_EQ(line_of(text, 5), "");
  EXPECT_EQ(line_of("a\r\n", 2), "");
}

// ---- JSON ------------------------------------------------------------------------

std::vector<std::string> keys(const json& object) {
  // ordered_json keeps keys in insertion order, so this list shows the order the writer used, and
  // comparing lists checks that order.
  std::vector<std::string> out;
  for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
  return out;
}

// Every diagnostic object has all eleven keys, even the warning below, whose unset fields are
// written as null.
const std::vector<std::string> kDiagnosticKeys = {"file", "line",    "column",     "end_column", "severity",
                                                  "code", "message", "position_m", "notes",      "help",
                                                  "fixes"};

TEST(DiagnosticJson, OneScenarioHasTheDocumentedKeysInOrder) {
  Diagnostic error = at("segnale, 1050", 10, 14);
  error.position_m = 1050;
  error.notes.push_back({"Prova_42-.txt", 3, "taken"});
  error.notes.push_back({std::nullopt, std::nullopt, "found after leaving out train file line 2"});
  Diagnostic warning;
  warning.severity = Severity::kWarning;
  warning.code = "W1";
  // The report holds the diagnostics and then its error and warning counts, 1 and 1 here.
  const CheckReport report{{error, warning}, 1, 1};
  const json j = json::parse(check_report_json(report));
  EXPECT_EQ(keys(j), (std::vector<std::string>{"diagnostics", "errors", "warnings"}));
  ASSERT_EQ(j["diagnostics"].size(), 2u);
  for (const json& d : j["diagnostics"]) EXPECT_EQ(keys(d), kDiagnosticKeys);
  const json& e = j["diagnostics"][0];
  EXPECT_EQ(e["line"], 7);
  EXPECT_EQ(e["column"], 10);
  EXPECT_EQ(e["end_column"], 14);
  EXPECT_EQ(e["severity"], "error");
  EXPECT_EQ(e["code"], "16");
  EXPECT_EQ(e["position_m"], 1050);
  EXPECT_EQ(keys(e["notes"][0]), (std::vector<std::string>{"file", "line", "message"}));
  EXPECT_TRUE(e["notes"][1]["file"].is_null());
  const json& w = j["diagnostics"][1];
  EXPECT_EQ(w["severity"], "warning");
  EXPECT_EQ(w["code"], "W1");
  // Unset optional fields of the warning appear as null values, not as missing keys.
  for (const char* key : {"file", "line", "column", "end_column", "position_m"}) EXPECT_TRUE(w[key].is_null()) << key;
  EXPECT_EQ(j["errors"], 1);
  EXPECT_EQ(j["warnings"], 1);
}

TEST(DiagnosticJson, AFolderHasItsScenariosAndTotals) {
  ScenarioReport clean{"d/A_linea.txt", "d/A_1-.txt", "A", "1", {}, 3.0, std::nullopt, std::nullopt, ""};
  // A compile's report says whether its files were written; a check's does not.
  ScenarioReport faulty{"d/B_linea.txt", "d/B_2-.txt", "B", "2", {{at("x", 1, 2)}, 1, 0}, 4.0, std::nullopt, false,
                        "nothing written"};
  ScenarioReport failed{"d/C_linea.txt", "d/C_3-.txt", "C", "3", {}, 0.0,
                        "cannot read 'd/C_3-.txt': denied", std::nullopt, ""};
  const json j = json::parse(folder_report_json({clean, faulty, failed}));
  EXPECT_EQ(keys(j), (std::vector<std::string>{"scenarios", "errors", "warnings"}));
  ASSERT_EQ(j["scenarios"].size(), 3u);
  // A clean scenario's object has seven keys: no time, and no failure or written key while those
  // are unset.
  EXPECT_EQ(keys(j["scenarios"][0]), (std::vector<std::string>{"line_file", "train_file", "line_name", "train_number",
                                                               "diagnostics", "errors", "warnings"}));
  EXPECT_EQ(j["scenarios"][1]["errors"], 1);
  // written appears only when the report sets it; the failed scenario, from a check, leaves it out
  // and carries its failure text instead.
  EXPECT_EQ(j["scenarios"][1]["written"], false);
  EXPECT_FALSE(j["scenarios"][2].contains("written"));
  EXPECT_EQ(j["scenarios"][2]["failure"], "cannot read 'd/C_3-.txt': denied");
  // The totals add up every scenario's counts: one error, from the faulty one alone.
  EXPECT_EQ(j["errors"], 1);
  EXPECT_EQ(j["warnings"], 0);
}

// File names may hold bytes that are not UTF-8; the JSON stays valid.
TEST(DiagnosticJson, NamesThatAreNotUtf8StayValidJson) {
  Diagnostic d = at("x", 1, 2);
  // \xE8 on its own is not valid UTF-8; json::accept confirms the whole output still parses.
  d.file = std::string("Prova\xE8_42-.txt");
  EXPECT_TRUE(json::accept(check_report_json({{d}, 1, 0})));
}

TEST(FolderReport, TableHasOneRowPerScenarioAndTheTotals) {
  ScenarioReport clean{"A_linea.txt", "A_1-.txt", "A", "1", {}, 3.2, std::nullopt, std::nullopt, ""};
  ScenarioReport faulty{"B_linea.txt", "B_2-.txt", "B", "2", {{at("x", 1, 2)}, 1, 0}, 4.0, std::nullopt, std::nullopt,
                        ""};
  const std::vector<std::string> printed = lines(folder_report_text({clean, faulty}));
  ASSERT_GE(printed.size(), 4u);
  EXPECT_EQ(printed[printed.size() - 4], "scenario  errors  warnings      time");
  EXPECT_EQ(printed[printed.size() - 3], "A 1            0         0      3 ms");
  EXPECT_EQ(printed[printed.size() - 2], "B 2            1         0      4 ms");
  // "1 error" is singular and "0 warnings" plural, so the count picks the word's form.
  EXPECT_EQ(printed.back(), "2 scenarios: 1 error, 0 warnings");
  EXPECT_EQ(printed[0], diagnostic_headline(at("x", 1, 2)));
}

}  // namespace
}  // namespace sb
