// What the editor gets beyond diagnostics and hover: semantic tokens, inlay
// hints, quick fixes applied and compiled, go to definition, and formatting
// that lays a description out as the embedded ones are without changing what
// it builds. The views first, then the server through its protocol.

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analysis/check_scenario.h"
#include "analysis/diagnostic_record.h"
#include "lsp/lsp_documents.h"
#include "lsp/lsp_features.h"
#include "lsp/lsp_server.h"
#include "lsp/lsp_text_edit.h"
#include "tests/test_support.h"
#include "text/windows1252.h"
#include "views/editor_fields.h"
#include "views/editor_format.h"
#include "views/editor_hints.h"
#include "views/editor_tokens.h"

namespace sb {
namespace {

using Json = nlohmann::json;

/// The line `number` (1-based) of a text.
std::string nth_line(const std::string& text, int number) {
  // The number is 1-based, so one is subtracted; at() throws std::out_of_range for a line past the
  // end.
  return std::string(lines_of(text).at(static_cast<std::size_t>(number - 1)));
}

// Returns the 1-based number of the first line that starts with `start`, or 0 when none does;
// rfind at position 0 is a prefix test. Callers assert a positive result before using it.
int line_number_of(const std::string& text, const std::string& start) {
  const std::vector<std::string_view> lines = lines_of(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(start, 0) == 0) return static_cast<int>(i + 1);
  }
  return 0;
}

/// The embedded train with every table line's blanks after its commas taken out.
std::string squeezed_train() {
  // Only lines beginning with the four table keywords lose the blanks after their commas; every
  // line is written back ending in CRLF, whatever ended it before.
  const std::string text = test::embedded_train_text();
  std::string out;
  for (const std::string_view line : lines_of(text)) {
    std::string l(line);
    if (l.rfind("stazione", 0) == 0 || l.rfind("segnale", 0) == 0 || l.rfind("velocita", 0) == 0 ||
        l.rfind("rallentamento", 0) == 0) {
      // ", +" matches a comma and the blanks after it, so "segnale,    1050" becomes
      // "segnale,1050".
      l = std::regex_replace(l, std::regex(", +"), ",");
    }
    out += l + "\r\n";
  }
  return out;
}

// ---- formatting ----

TEST(EditorFormat, TheEmbeddedTrainKeepsItsLayoutButItsNarrowFirstSpeedPoint) {
  // The embedded train needs exactly one change: its first speed line is widened to the columns of
  // the others.
  const std::string train = test::embedded_train_text();
  const std::vector<AlignedLine> changed = aligned_lines(train, DescriptionFile::kTrain);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(nth_line(train, changed[0].line), "velocita,   0,    30");
  EXPECT_EQ(changed[0].text, "velocita,       0,    30");
}

TEST(EditorFormat, ASqueezedTrainIsLaidOutAgainAsTheEmbeddedOneAndBuildsTheSame) {
  const std::string squeezed = squeezed_train();
  // If nothing had been squeezed, the comparisons below would prove nothing.
  ASSERT_NE(squeezed, test::embedded_train_text());
  const std::string aligned = with_lines(squeezed, aligned_lines(squeezed, DescriptionFile::kTrain));
  // The expected text is the embedded train after its own layout, not the raw embedded text, since
  // that text has one narrow line.
  const std::string expected =
      with_lines(test::embedded_train_text(), aligned_lines(test::embedded_train_text(), DescriptionFile::kTrain));
  EXPECT_EQ(aligned, expected);
  // builds_alike takes a line and train pair before and after, and tells whether the two pairs
  // build the same.
  EXPECT_TRUE(builds_alike(test::embedded_line_text(), squeezed, test::embedded_line_text(), aligned));
  EXPECT_TRUE(aligned_lines(aligned, DescriptionFile::kTrain).empty()) << "a second layout changes nothing";
}

TEST(EditorFormat, TheEmbeddedLineIsAlignedInColumnsAndBuildsTheSame) {
  const std::string line = test::embedded_line_text();
  const std::vector<AlignedLine> changed = aligned_lines(line, DescriptionFile::kLine);
  ASSERT_FALSE(changed.empty());
  const std::string aligned = with_lines(line, changed);
  // Alignment only changes blanks inside lines, so the count of newlines stays equal.
  EXPECT_EQ(std::count(aligned.begin(), aligned.end(), '\n'), std::count(line.begin(), line.end(), '\n'));
  EXPECT_TRUE(builds_alike(line, test::embedded_train_text(), aligned, test::embedded_train_text()));
  // Every gradient line puts its second comma in one column.
  std::set<std::size_t> commas;
  for (const std::string_view l : lines_of(aligned)) {
    // The search for the second comma starts just after the first; a single distinct column in the
    // set means every gradient line lines up.
    if (l.rfind("pendenza", 0) == 0) commas.insert(l.find(',', l.find(',') + 1));
  }
  EXPECT_EQ(commas.size(), 1u);
}

TEST(EditorFormat, TextsQuotedFieldsAndLinesOfTheWrongLengthStayAsWritten) {
  const std::string train =
      "[generale]\r\nsabbia,    300\r\n[stazioni]\r\n"
      "stazione,0,8,600,0,0,0,1,1,0,4,1,1,1,19,10,0,  FIRENZE   \r\n"
      "stazione,2750,12,500,0,0,1,1,1,0,4,1,1,120,0,0,0,\"RIFREDI, NORD\"\r\n"
      "segnale,1050,1,5\r\n";
  const std::vector<AlignedLine> changed = aligned_lines(train, DescriptionFile::kTrain);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].line, 4);
  // The name keeps its trailing blanks, which the reader keeps too.
  EXPECT_EQ(changed[0].text, "stazione,       0,  8,  600,  0, 0, 0,  1,1,0,  4,1,1,    1,  19,10, 0, FIRENZE   ");
}

TEST(EditorFormat, BuildsAlikeTellsAMovedSignal) {
  const std::string train = test::embedded_train_text();
  std::string moved = train;
  // The first "1050," in the train becomes "1100,", moving the signal by 50 m, which must show up
  // as a different build.
  moved.replace(moved.find("1050,"), 5, "1100,");
  EXPECT_FALSE(builds_alike(test::embedded_line_text(), train, test::embedded_line_text(), moved));
}

// ---- semantic tokens and hints ----

TEST(EditorTokens, EachWordHasItsKind) {
  const std::string train =
      "made by hand\r\n[generale]\r\n- a note\r\nsegnale, 1050, 1, 5, 1, 0, 0, 0, 0, 0, 0, 0\r\n"
      "stazione, 0, 8, 600, 0, 0, 0, 1, 1, 0, 4, 1, 1, 1, 19, 10, 0, FIRENZE S.M.N.\r\n";
  const std::vector<EditorToken> tokens = editor_tokens(train, DescriptionFile::kTrain);
  struct Seen {
    int line, column, end_column;
    TokenKind kind;
  };
  // Columns are 1-based, and end_column is one past the last character. "made by hand" has 12
  // characters, so it spans 1 to 13, and "1050" starts at 10, after "segnale, ".
  const std::vector<Seen> expected = {
      {1, 1, 13, TokenKind::kComment}, {2, 1, 11, TokenKind::kKeyword}, {3, 1, 9, TokenKind::kComment},
      {4, 1, 8, TokenKind::kKeyword},  {4, 10, 14, TokenKind::kNumber}};
  ASSERT_GE(tokens.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tokens[i].line, expected[i].line) << i;
    EXPECT_EQ(tokens[i].column, expected[i].column) << i;
    EXPECT_EQ(tokens[i].end_column, expected[i].end_column) << i;
    EXPECT_EQ(tokens[i].kind, expected[i].kind) << i;
  }
  // The signal line gives its keyword and 11 numbers. The last token is the station name, which
  // its inner blanks do not split.
  EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(), [](const EditorToken& t) { return t.line == 4; }), 12);
  EXPECT_EQ(tokens.back().kind, TokenKind::kName);
  EXPECT_EQ(tokens.back().end_column - tokens.back().column, 14);  // FIRENZE S.M.N.
}

TEST(EditorHints, EveryValueIsNamedAndAPositionGetsItsKmCellAndElevation) {
  // The check builds the embedded pair so the hints can read cells and elevations from its model.
  CheckRequest request;
  request.identity = {"Firenze_Bologna", "1536"};
  request.line_text = test::embedded_line_text();
  request.train_text = test::embedded_train_text();
  const CheckResult built = check_scenario(request);
  const int line = line_number_of(request.train_text, "segnale,    1050");
  ASSERT_GT(line, 0);
  const std::vector<EditorHint> hints =
      editor_hints(request.train_text, DescriptionFile::kTrain, line, line, built.model);
  ASSERT_EQ(hints.size(), 12u);  // 11 names and what the position becomes
  EXPECT_EQ(hints[0].label, "posizione:");
  // Column 13 is where "1050" starts, after "segnale," and four blanks, and the value hint goes
  // just after it at 17. km 1.050 is 1050 m, and cell 22 matches r(1050 / 50 + 1).
  EXPECT_EQ(hints[0].column, 13);
  EXPECT_EQ(hints[1].label, "km 1.050, cell 22, elevation +2.2 m");  // 22 cells at 2 per mille
  EXPECT_FALSE(hints[1].value_name);
  EXPECT_EQ(hints[1].column, 17);  // after "1050"
  EXPECT_EQ(hints[2].label, "sx:");
  EXPECT_EQ(hints.back().label, "tempo:");
}

// ---- the server ----

std::string feature_request(int id, const std::string& method, const Json& params) {
  // Requests carry an id to match their answer; notifications carry none and get no answer.
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump();
}
std::string feature_notification(const std::string& method, const Json& params) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump();
}

/// A server on the embedded descriptions in a folder of the test's own.
class LspFeaturesTest : public ::testing::Test {
 protected:
  // The bound on each wait for the server to go idle.
  static constexpr std::chrono::seconds kLimit{30};

  LspFeaturesTest() {
    // Both descriptions are written in binary mode so their bytes, CRLF included, reach the folder
    // unchanged.
    std::ofstream(dir_.path() / "Firenze_Bologna_linea.txt", std::ios::binary) << test::embedded_line_text();
    std::ofstream(dir_.path() / "Firenze_Bologna_1536-.txt", std::ios::binary) << test::embedded_train_text();
    // The send callback may run on the server's thread, so each message is parsed and stored under
    // the mutex.
    server_ = std::make_unique<LanguageServer>(LanguageServerOptions{}, [this](const std::string& body) {
      const std::lock_guard<std::mutex> lock(mutex_);
      sent_.push_back(Json::parse(body));
    });
    server_->handle(feature_request(1, "initialize", {{"capabilities", Json::object()}}));
    // The initialize answer is read as the last message sent, right after handle returns and
    // without waiting, so handle must send it before returning.
    initialize_answer_ = sent_.back();
  }

  std::string uri(const std::string& name) const { return uri_of_path(dir_.path() / name); }
  std::string train_uri() const { return uri("Firenze_Bologna_1536-.txt"); }
  std::string line_uri() const { return uri("Firenze_Bologna_linea.txt"); }

  void open(const std::string& at, const std::string& text) {
    // The text is kept so applied() can apply edits to what the editor holds.
    texts_[at] = text;
    server_->handle(feature_notification(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", at}, {"languageId", "scenario"}, {"version", 1}, {"text", text}}}}));
  }

  /// The answer to a request, once the check it waits for has run.
  Json ask(const std::string& method, const Json& params) {
    // Ids start at 101, apart from initialize's 1. run_due and wait_idle let any pending check run
    // before the answer is looked up by id among everything sent.
    const int id = ++next_id_;
    server_->handle(feature_request(id, method, params));
    server_->run_due();
    EXPECT_TRUE(server_->wait_idle(kLimit));
    const std::lock_guard<std::mutex> lock(mutex_);
    for (const Json& m : sent_) {
      if (m.contains("id") && m["id"] == id) return m;
    }
    // With no answer the test fails and gets a null Json, in which later lookups find nothing.
    ADD_FAILURE() << "no answer to " << method;
    return Json();
  }

  /// The text of `at` with the edits applied, as an editor applies them (last first).
  std::string applied(const std::string& at, Json edits) const {
    // texts_.at throws unless the document was opened through open().
    std::string text = texts_.at(at);
    std::vector<Json> sorted(edits.begin(), edits.end());
    // Edits are applied from the last start to the first, so an edit never moves the positions of
    // those not yet applied; positions are 0-based, as in the protocol.
    std::sort(sorted.begin(), sorted.end(), [](const Json& a, const Json& b) {
      return std::make_pair(a["range"]["start"]["line"].get<int>(), a["range"]["start"]["character"].get<int>()) >
             std::make_pair(b["range"]["start"]["line"].get<int>(), b["range"]["start"]["character"].get<int>());
    });
    for (const Json& e : sorted) {
      const EditorPosition start{e["range"]["start"]["line"], e["range"]["start"]["character"]};
      const EditorPosition end{e["range"]["end"]["line"], e["range"]["end"]["character"]};
      apply_edit(text, start, end, e["newText"].get<std::string>());
    }
    return text;
  }

  /// The codes of the errors the check of a pair finds.
  static std::vector<std::string> error_codes(const std::string& line, const std::string& train) {
    // The check runs directly, not through the server. Only error-severity codes are kept,
    // duplicates included, so a quick fix can be shown to remove exactly one.
    CheckRequest request;
    request.identity = {"Firenze_Bologna", "1536"};
    request.line_text = line;
    request.train_text = train;
    std::vector<std::string> codes;
    for (const Diagnostic& d : check_scenario(request).report.diagnostics) {
      if (d.severity == Severity::kError) codes.push_back(d.code);
    }
    return codes;
  }

  Json at(const std::string& doc, int line, int character) const {
    return {{"textDocument", {{"uri", doc}}}, {"position", {{"line", line}, {"character", character}}}};
  }
  // With first == last the range is empty at the start of that line, and the hint and code-action
  // tests rely on it still selecting that line. Since the diagnostics context is empty, the server
  // must find the faults of the line itself.
  Json lines(const std::string& doc, int first, int last) const {
    return {{"textDocument", {{"uri", doc}}},
            {"range", {{"start", {{"line", first}, {"character", 0}}}, {"end", {{"line", last}, {"character", 0}}}}},
            {"context", {{"diagnostics", Json::array()}}}};
  }

  // dir_ is declared first, so the folder is removed only after the server, destroyed first, is
  // gone.
  test::TempDir dir_;
  std::mutex mutex_;
  std::vector<Json> sent_;
  std::map<std::string, std::string> texts_;
  Json initialize_answer_;
  int next_id_ = 100;
  std::unique_ptr<LanguageServer> server_;  ///< last: its thread sends into the members above
};

/// The embedded train with `line` inserted before [codici]; its line number (1-based).
std::pair<std::string, int> train_plus(const std::string& line) {
  std::string text = test::embedded_train_text();
  const std::size_t at = text.find("[codici]");
  // The count of newlines before [codici], plus one, is the 1-based line of [codici], which the
  // inserted line takes over.
  const int number = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  text.insert(at, line + "\r\n");
  return {text, number};
}

TEST_F(LspFeaturesTest, InitializeAnnouncesTheNewRequestsAndTheTokenLegend) {
  // The capabilities come from the answer the constructor kept.
  const Json& caps = initialize_answer_["result"]["capabilities"];
  EXPECT_TRUE(caps["inlayHintProvider"].get<bool>());
  EXPECT_TRUE(caps["definitionProvider"].get<bool>());
  EXPECT_TRUE(caps["documentFormattingProvider"].get<bool>());
  EXPECT_EQ(caps["codeActionProvider"]["codeActionKinds"], Json::array({"quickfix"}));
  EXPECT_EQ(caps["semanticTokensProvider"]["legend"]["tokenTypes"],
            Json::array({"keyword", "number", "string", "comment"}));
  EXPECT_TRUE(caps["semanticTokensProvider"]["full"].get<bool>());
}

TEST_F(LspFeaturesTest, SemanticTokensCountUtf16UnitsAndAreRelative) {
  // U+1F682 is outside Windows-1252: the text stays UTF-8, and the locomotive takes two UTF-16 units.
  const std::string train = "[generale]\r\n- \xF0\x9F\x9A\x82 x\r\nsabbia,  300\r\n";
  open(uri("Prova_1-.txt"), train);
  // This document exists only in the editor; it was never written to the folder.
  const Json data = ask("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri("Prova_1-.txt")}}}})["result"]["data"];
  // Each token is five numbers: line delta, start delta, length, index into the legend (keyword 0,
  // number 1, comment 3) and modifiers. "300" starts at 9 in "sabbia,  300", counted from the
  // start of sabbia on the same line.
  ASSERT_EQ(data.size(), 4u * 5u);
  const std::vector<int> expected = {0, 0, 10, 0, 0,   // [generale], keyword
                                     1, 0, 6, 3, 0,    // the comment: 6 units
                                     1, 0, 6, 0, 0,    // sabbia
                                     0, 9, 3, 1, 0};   // 300, on the same line
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(data[i], expected[i]) << i;
}

TEST_F(LspFeaturesTest, SemanticTokensOfARangeHoldItsLinesOnlyCountedFromTheTop) {
  // The description files are Windows-1252 while the protocol carries UTF-8, so the text is
  // converted before it is opened.
  const std::string train = windows1252_to_utf8(test::embedded_train_text());
  open(train_uri(), train);
  // line_number_of is 1-based and protocol lines are 0-based, hence the - 1.
  const int line = line_number_of(train, "segnale,    1050") - 1;
  const Json range = {{"start", {{"line", line}, {"character", 0}}}, {"end", {{"line", line + 1}, {"character", 0}}}};
  const Json data =
      ask("textDocument/semanticTokens/range", {{"textDocument", {{"uri", train_uri()}}}, {"range", range}})["result"]["data"];
  // One signal line, a keyword and 11 numbers: a range that ends at the start of a line leaves it out.
  ASSERT_EQ(data.size(), 12u * 5u);
  EXPECT_EQ(data[0], line);  // the first line counts from the top of the file
  int lines = 0;
  // All tokens lie on one line, so only the first line delta is non-zero and the deltas sum to the
  // line.
  for (std::size_t i = 0; i < data.size(); i += 5) lines += data[i].get<int>();
  EXPECT_EQ(lines, line);
  // Each start counts from the token before it on the line: summed, they land on the words.
  const std::string_view text = line_of(train, line + 1);
  // A word made only of digits and minus signs counts as a number.
  const auto is_number = [](std::string_view w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '-'; });
  };
  int column = 0;
  for (std::size_t i = 0; i < data.size(); i += 5) {
    column += data[i + 1].get<int>();
    const int length = data[i + 2].get<int>();
    SCOPED_TRACE("token " + std::to_string(i / 5) + " at " + std::to_string(column));
    // Keeps the substr below from reading past the line if a start or length is off.
    ASSERT_LE(column + length, static_cast<int>(text.size()));
    const std::string_view word = text.substr(static_cast<std::size_t>(column), static_cast<std::size_t>(length));
    if (i == 0) {
      EXPECT_EQ(word, "segnale");
    } else {
      EXPECT_TRUE(is_number(word)) << word;
    }
  }
}

TEST(EditorTokens, AHugeDescriptionGivesAtMostTheCap) {
  std::string train = "[generale]\n";
  const std::string signal = "segnale, 1050, 1, 5, 1, 0, 0, 0, 0, 0, 0, 0\n";
  while (train.size() < (kMostTokens / 12 + 10) * signal.size()) train += signal;
  // The loop stops only once the text is at least kMostTokens / 12 + 10 signal lines long, and
  // each line gives 12 tokens. So more tokens are available than the cap allows, and exactly
  // kMostTokens must come back.
  EXPECT_EQ(editor_tokens(train, DescriptionFile::kTrain).size(), kMostTokens);
}

TEST_F(LspFeaturesTest, InlayHintsNameTheValuesOfTheRequestedLinesOnly) {
  const std::string train = windows1252_to_utf8(test::embedded_train_text());
  open(train_uri(), train);
  const int line = line_number_of(train, "segnale,    1050") - 1;
  const Json hints = ask("textDocument/inlayHint", lines(train_uri(), line, line))["result"];
  ASSERT_EQ(hints.size(), 12u);
  // Protocol characters are 0-based, so the label sits at 12 and the value hint at 16, one less
  // than the editor_hints columns. In the protocol, kind 2 is a parameter hint and kind 1 a type
  // hint.
  for (const Json& h : hints) EXPECT_EQ(h["position"]["line"], line);
  EXPECT_EQ(hints[0]["label"], "posizione:");
  EXPECT_EQ(hints[0]["position"]["character"], 12);
  EXPECT_EQ(hints[0]["kind"], 2);
  EXPECT_EQ(hints[1]["label"], "km 1.050, cell 22, elevation +2.2 m");
  EXPECT_EQ(hints[1]["position"]["character"], 16);
  EXPECT_EQ(hints[1]["kind"], 1);
}

// One fault case: the line added, the error code it must raise, and how many quick fixes the
// server offers for it.
struct QuickFixCase {
  const char* name;
  std::string added;   ///< a line put before [codici]
  std::string code;    ///< the fault it makes
  std::size_t fixes;   ///< the quick fixes offered
};

// Makes gtest print the case by its name in failures.
void PrintTo(const QuickFixCase& c, std::ostream* out) { *out << c.name; }

// The case also derives from the fixture, so each case gets its own folder and server.
class LspQuickFix : public LspFeaturesTest, public ::testing::WithParamInterface<QuickFixCase> {};

TEST_P(LspQuickFix, EachFixAppliedCompilesWithoutTheFault) {
  const QuickFixCase& c = GetParam();
  const auto [train, line] = train_plus(c.added);
  const std::string line_text = test::embedded_line_text();
  const std::vector<std::string> before = error_codes(line_text, train);
  // The direct check proves first that the added line raises the code, so a passing test cannot
  // rest on a case that raises nothing.
  ASSERT_NE(std::find(before.begin(), before.end(), c.code), before.end()) << "the case makes no fault " << c.code;
  open(train_uri(), windows1252_to_utf8(train));
  // train_plus gives a 1-based line, so line - 1 is the protocol line of the added text.
  const Json actions = ask("textDocument/codeAction", lines(train_uri(), line - 1, line - 1))["result"];
  ASSERT_EQ(actions.size(), c.fixes) << actions.dump(1);
  for (const Json& action : actions) {
    SCOPED_TRACE(action["title"].get<std::string>());
    EXPECT_EQ(action["kind"], "quickfix");
    const Json& changes = action["edit"]["changes"];
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_TRUE(changes.contains(train_uri()));
    // Every edit of every quick fix stays on the added line and touches only the train.
    for (const Json& e : changes[train_uri()]) EXPECT_EQ(e["range"]["start"]["line"], line - 1);
    const std::string fixed = applied(train_uri(), changes[train_uri()]);
    const std::vector<std::string> after = error_codes(line_text, fixed);
    // Applying a quick fix removes one occurrence of its code and at least one error overall.
    // before is not empty here, so size() - 1 does not wrap.
    EXPECT_EQ(std::count(after.begin(), after.end(), c.code), std::count(before.begin(), before.end(), c.code) - 1);
    EXPECT_LE(after.size(), before.size() - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LspQuickFix,
    ::testing::Values(QuickFixCase{"taken_cell", "segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0", "16", 2},
                      QuickFixCase{"station_not_a_multiple",
                                   "stazione, 99020, 12, 500, 0, 0, 1, 1, 1, 0, 4, 1, 1, 0, 0, 0, 0, NUOVA", "8", 2}));

TEST_F(LspFeaturesTest, AMisspeltKeywordIsFixedByItsDidYouMean) {
  // The misspelt keyword is the only fault on the line, and the single quick fix offered is marked
  // preferred.
  const auto [train, line] = train_plus("segnalle,  30050,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
  open(train_uri(), windows1252_to_utf8(train));
  const Json actions = ask("textDocument/codeAction", lines(train_uri(), line - 1, line - 1))["result"];
  ASSERT_EQ(actions.size(), 1u) << actions.dump(1);
  EXPECT_TRUE(actions[0]["isPreferred"].get<bool>());
  const std::string fixed = applied(train_uri(), actions[0]["edit"]["changes"][train_uri()]);
  // The quick fix changes the keyword alone; the rest of the line, blanks included, stays as
  // typed.
  EXPECT_EQ(nth_line(fixed, line), "segnale,  30050,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
}

TEST_F(LspFeaturesTest, GoToDefinitionLeadsFromAFaultToTheOccupantOfItsCell) {
  const auto [train, line] = train_plus("segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
  open(train_uri(), windows1252_to_utf8(train));
  const int occupant = line_number_of(train, "segnale,    2250");
  ASSERT_GT(occupant, 0);
  // Character 12 is inside "2250" on the added line, and the answer is the line of the signal
  // already at 2250.
  const Json found = ask("textDocument/definition", at(train_uri(), line - 1, 12))["result"];
  ASSERT_EQ(found.size(), 1u) << found.dump();
  EXPECT_EQ(found[0]["uri"], train_uri());
  EXPECT_EQ(found[0]["range"]["start"]["line"], occupant - 1);
  // From the occupant's own position there is nowhere else to go.
  EXPECT_TRUE(ask("textDocument/definition", at(train_uri(), occupant - 1, 12))["result"].is_null());
}

TEST_F(LspFeaturesTest, GoToDefinitionLeadsAcrossToTheOtherFile) {
  // A maximum-speed board written on the cell of the signal at 1050 (cell 22): the line file
  // is read first, so the signal is the one at fault, and its cell is the board's.
  std::string line_text = test::embedded_line_text();
  // The board's fields after 105 and 0 are left empty between commas.
  line_text.insert(line_text.find("[indicazioni]"), "indicatori_vmax,  1050,  90,  100,  105,  0,  ,  ,  ,  0\r\n");
  const int board = line_number_of(line_text, "indicatori_vmax,  1050");
  const std::string train = test::embedded_train_text();
  const int signal = line_number_of(train, "segnale,    1050");
  open(line_uri(), windows1252_to_utf8(line_text));
  open(train_uri(), windows1252_to_utf8(train));
  // Character 13 is inside "1050" on the signal line that the check blames, and the definition
  // lands on the board in the line file.
  const Json found = ask("textDocument/definition", at(train_uri(), signal - 1, 13))["result"];
  ASSERT_FALSE(found.is_null());
  ASSERT_EQ(found.size(), 1u) << found.dump();
  EXPECT_EQ(found[0]["uri"], line_uri());
  EXPECT_EQ(found[0]["range"]["start"]["line"], board - 1);
}

TEST_F(LspFeaturesTest, FormattingAppliedGivesTheSameBuildAndTheEmbeddedLayout) {
  const std::string squeezed = squeezed_train();
  open(train_uri(), squeezed);
  // The squeezed text is opened as it is, with no conversion.
  const Json edits = ask("textDocument/formatting",
                         {{"textDocument", {{"uri", train_uri()}}}, {"options", {{"tabSize", 4}, {"insertSpaces", true}}}})["result"];
  // The squeezed train needs many lines laid out again; 60 is only a lower bound on the edits.
  ASSERT_GT(edits.size(), 60u);
  const std::string formatted = applied(train_uri(), edits);
  EXPECT_TRUE(builds_alike(test::embedded_line_text(), squeezed, test::embedded_line_text(), formatted));
  const std::string embedded = test::embedded_train_text();
  const int first_speed = line_number_of(embedded, "velocita,   0,");
  const std::vector<std::string_view> got = lines_of(formatted);
  const std::vector<std::string_view> want = lines_of(embedded);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    // The first speed line is skipped because formatting widens it, while the embedded file has it
    // narrow, as the first formatting test shows.
    if (static_cast<int>(i + 1) == first_speed) continue;
    EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  }
}

}  // namespace
}  // namespace sb
