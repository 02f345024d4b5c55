// What the editor shows, as the views make it: the keyword table held to
// docs/formats.md, the hover on keywords, positions and stations of the
// embedded scenario, the keywords completion offers where, and the outline.

#include <array>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/check_scenario.h"
#include "analysis/keyword_guide.h"
#include "compiler/field_reader.h"
#include "tests/test_support.h"
#include "model/value_names.h"
#include "views/editor_fields.h"
#include "views/editor_hints.h"
#include "views/editor_hover.h"
#include "views/editor_outline.h"
#include "tests/test_paths.h"

namespace sb {
namespace {

// A missing page gives an empty string, which the first keyword test catches with ASSERT_FALSE.
std::string formats_page() {
  std::ifstream in(std::string(test::source_folder()) + "/docs/formats.md", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ---- the table against the guide ----

/// The page with each run of blanks and line ends as one space, as it reads.
std::string flowing(const std::string& page) {
  // Any run of spaces, CR and LF collapses to one space, while tabs stay. A leading blank is kept
  // as a single space. Example: "a\r\n  b" becomes "a b", so a sentence wrapped over page lines is
  // still found whole.
  std::string out;
  for (char c : page) {
    const bool blank = c == ' ' || c == '\n' || c == '\r';
    if (!blank || out.empty() || out.back() != ' ') out.push_back(blank ? ' ' : c);
  }
  return out;
}

TEST(KeywordGuide, EveryExampleAndSentenceIsTheGuidesOwn) {
  const std::string page = formats_page();
  ASSERT_FALSE(page.empty());
  const std::string prose = flowing(page);
  for (const KeywordGuide& guide : keyword_guides()) {
    SCOPED_TRACE(std::string(guide.keyword));
    // The example is looked up in the raw page, so it must sit on one line between backticks. The
    // meaning is looked up in the flowed prose.
    EXPECT_NE(page.find("`" + std::string(guide.example) + "`"), std::string::npos) << "example not in the guide";
    EXPECT_NE(prose.find(std::string(guide.meaning)), std::string::npos) << "sentence not in the guide";
  }
}

TEST(KeywordGuide, EveryKeywordTheGuideExplainsIsInTheTable) {
  // Headings name keywords in backticks; the rows of the settings tables open with an example line.
  const std::string page = formats_page();
  std::set<std::string> keywords;
  std::set<std::string> examples;
  for (const KeywordGuide& guide : keyword_guides()) {
    keywords.insert(std::string(guide.keyword));
    examples.insert(std::string(guide.example));
  }
  std::istringstream in(page);
  const std::regex quoted("`([^`]+)`");
  int headings = 0;
  int rows = 0;
  for (std::string line; std::getline(in, line);) {
    // A heading counts when the line starts with "###", so deeper headings count too. Every
    // backticked word in it must be a keyword of the table.
    if (line.rfind("###", 0) == 0) {
      for (std::sregex_iterator m(line.begin(), line.end(), quoted), end; m != end; ++m) {
        EXPECT_EQ(keywords.count((*m)[1]), 1u) << "heading keyword missing: " << (*m)[1];
        ++headings;
      }
    } else if (line.rfind("| `", 0) == 0) {
      std::smatch m;
      // A table line that starts "| `" must have a closing backtick. Its first backticked text
      // must be an example from the table.
      ASSERT_TRUE(std::regex_search(line, m, quoted));
      EXPECT_EQ(examples.count(m[1]), 1u) << "table line missing: " << m[1];
      ++rows;
    }
  }
  EXPECT_EQ(headings, 11);  // five of the line's body, six of the train
  EXPECT_EQ(rows, 8);       // the four general settings of the line, the four of the train
}

TEST(KeywordGuide, EachExampleHoldsExactlyTheValuesTheTableNames) {
  // Read as the compiler reads it: the listed values, then nothing.
  for (const KeywordGuide& guide : keyword_guides()) {
    SCOPED_TRACE(std::string(guide.keyword));
    // The first text read must be the keyword, and it must lead back to this very guide by
    // pointer. Values named "text" or "name" are read as text, and all others as 32-bit integers,
    // which throw on anything else.
    FieldReader reader(guide.example);
    const std::string keyword = reader.read_text();
    EXPECT_EQ(keyword_of_field(keyword, guide.file), &guide);
    for (const ValueGuide& value : guide.values) {
      const bool text = value.name == "text" || value.name == "name";
      EXPECT_NO_THROW(text ? static_cast<void>(reader.read_text()) : static_cast<void>(reader.read_int32()))
          << value.name;
    }
    EXPECT_TRUE(reader.at_end()) << "the example has more values than the table";
  }
}

TEST(KeywordGuide, ValueNamesAreTheGuidesWhereItNamesThem) {
  const std::string page = formats_page();
  // The five keywords whose value names the page spells out in backticks. checked must reach 5, so
  // all five must be in the table.
  const std::set<std::string_view> named = {"segnale", "rallentamento", "indicatori_vmax", "montagna", "stazione"};
  int checked = 0;
  for (const KeywordGuide& guide : keyword_guides()) {
    if (named.count(guide.keyword) == 0) continue;
    ++checked;
    for (const ValueGuide& value : guide.values) {
      EXPECT_NE(page.find("`" + std::string(value.name) + "`"), std::string::npos) << guide.keyword << ": " << value.name;
    }
  }
  EXPECT_EQ(checked, 5);
}

/// The names of a guide's values, in order.
std::vector<std::string_view> names_of(const KeywordGuide& guide) {
  std::vector<std::string_view> names;
  for (const ValueGuide& value : guide.values) names.push_back(value.name);
  return names;
}

template <std::size_t N>
std::vector<std::string_view> listed(const std::array<std::string_view, N>& names) {
  // Turns the fixed array into a vector, so EXPECT_EQ can compare it with names_of.
  return {names.begin(), names.end()};
}

TEST(KeywordGuide, TheLinesOfManyValuesTakeTheirNamesFromTheFormatsOneTable) {
  // A missing keyword gives an empty vector, so the comparison fails instead of the test
  // dereferencing null.
  auto guide = [](const char* keyword, DescriptionFile file) {
    const KeywordGuide* g = keyword_of_field(keyword, file);
    EXPECT_NE(g, nullptr) << keyword;
    return g ? names_of(*g) : std::vector<std::string_view>{};
  };
  EXPECT_EQ(guide("segnale", DescriptionFile::kTrain), listed(value_names::kSignal));
  EXPECT_EQ(guide("rallentamento", DescriptionFile::kTrain), listed(value_names::kSlowdown));
  EXPECT_EQ(guide("stazione", DescriptionFile::kTrain), listed(value_names::kStation));
  EXPECT_EQ(guide("indicatori_vmax", DescriptionFile::kLine), listed(value_names::kSpeedBoard));
  EXPECT_EQ(guide("montagna", DescriptionFile::kLine), listed(value_names::kMountain));
  // The station's values 4 to 13 by the header-entry field that keeps each; 5 and 6 cross over.
  EXPECT_EQ(value_names::kStation[3], "byte field 2");
  EXPECT_EQ(value_names::kStation[4], "byte field 6");
  EXPECT_EQ(value_names::kStation[5], "byte field 5");
  EXPECT_EQ(value_names::kStation[12], "byte field 4");
}

TEST(KeywordGuide, EveryPlaceholderOfEverySnippetIsNamed) {
  // Group 1 is the number, group 2 is ':' for a named value or '|' for a choice, and group 3 is
  // the name or the choice list. In "${1|d,s|}" group 3 is "d,s|".
  const std::regex placeholder(R"(\$\{([0-9]+)([:|])([^}]*)\})");
  // Rejects generic names such as "value 3" or "Value3" in any case.
  const std::regex numbered("value ?[0-9]+", std::regex::icase);
  for (const KeywordGuide& guide : keyword_guides()) {
    SCOPED_TRACE(std::string(guide.keyword));
    const std::string snippet = keyword_snippet(guide);
    std::set<std::string> names;
    int count = 0;
    for (std::sregex_iterator m(snippet.begin(), snippet.end(), placeholder), end; m != end; ++m) {
      ++count;
      EXPECT_EQ(std::stoi((*m)[1]), count) << "placeholders numbered in order";
      if ((*m)[2] == "|") continue;  // a choice of keyword words, not a value
      const std::string name = (*m)[3];
      EXPECT_FALSE(name.empty()) << "placeholder " << count;
      EXPECT_FALSE(std::regex_search(name, numbered)) << name;
      EXPECT_TRUE(names.insert(name).second) << "two values named " << name;
    }
    // Choices come on top of the values. For the curve snippet, 2 choices plus 2 values (start,
    // length) give 4 placeholders.
    EXPECT_EQ(count, guide.head_placeholders + static_cast<int>(guide.values.size()));
    // Names must be distinct, so their count equals the number of values only when each value has
    // its own name.
    EXPECT_EQ(names.size(), guide.values.size());
  }
}

TEST(KeywordGuide, HintsNameEachValueOfEachExampleAsTheTableDoes) {
  // An empty model, so the hints come from the example text alone.
  const ScenarioModel no_build;
  for (const KeywordGuide& guide : keyword_guides()) {
    SCOPED_TRACE(std::string(guide.keyword));
    std::vector<std::string> shown;
    for (const EditorHint& hint : editor_hints(guide.example, guide.file, 1, 1, no_build)) {
      if (hint.value_name) shown.push_back(hint.label);
    }
    std::vector<std::string> expected;
    for (const ValueGuide& value : guide.values) expected.push_back(std::string(value.name) + ":");
    if (guide.blank_separated) {
      // Values parted by blanks share one field: its first value is named.
      ASSERT_FALSE(shown.empty());
      // For blank-separated values only the first few are compared: expected is cut to as many as
      // were shown. If more were shown than the table has, the padding with empty strings makes
      // the comparison fail.
      expected.resize(shown.size());
    }
    EXPECT_EQ(shown, expected);
  }
}

TEST(KeywordGuide, SnippetsNumberOnePlaceholderPerValue) {
  const KeywordGuide* signal = keyword_of_field("segnale", DescriptionFile::kTrain);
  ASSERT_NE(signal, nullptr);
  // Signal has no leading choices, so its 11 values are numbered 1 to 11.
  EXPECT_EQ(keyword_snippet(*signal),
            "segnale, ${1:posizione}, ${2:sx}, ${3:s1}, ${4:s2}, ${5:s3}, ${6:rapp}, ${7:dx}, ${8:d1}, ${9:d2}, "
            "${10:d3}, ${11:tempo}");
  const KeywordGuide* curve = keyword_of_field("curvas3", DescriptionFile::kLine);
  ASSERT_NE(curve, nullptr);
  // "curvas3" resolves to the curve guide. Its snippet offers d or s and 1 to 6 as choices joined
  // to "curva", then two values.
  EXPECT_EQ(keyword_snippet(*curve), "curva${1|d,s|}${2|1,2,3,4,5,6|}, ${3:start}, ${4:length}");
}

struct FieldCase {
  const char* field;
  DescriptionFile file;
  const char* keyword;  ///< nullptr: no keyword
};

TEST(KeywordGuide, FieldsAreRecognisedByTheReadersRule) {
  const FieldCase cases[] = {
      {"PENDENZA", DescriptionFile::kLine, "pendenza"},
      {"lunghezza percorso", DescriptionFile::kLine, "lunghezza percorso"},
      {"Progressiva chilometrica uno", DescriptionFile::kLine, nullptr},  // lower case only
      {"- segnale moved", DescriptionFile::kTrain, nullptr},              // a comment
      {"velocità", DescriptionFile::kTrain, "velocita"},
      {"segnale", DescriptionFile::kLine, nullptr},  // a train keyword in the line
      {"[segnali]", DescriptionFile::kTrain, nullptr},
      {"[segnale]", DescriptionFile::kTrain, "segnale"},  // read as a signal, as the guide warns
  };
  for (const FieldCase& c : cases) {
    const KeywordGuide* found = keyword_of_field(c.field, c.file);
    // Compared as keyword text, with "none" standing for no match on either side.
    EXPECT_EQ(found ? std::string(found->keyword) : std::string("none"), c.keyword ? c.keyword : "none") << c.field;
  }
}

TEST(EditorFields, ACursorOnAFieldOrJustAfterItIsOnIt) {
  // Columns are 1-based and end_column is one past the field. "segnale" takes columns 1 to 7, the
  // comma is column 8, the blanks take 9 to 12, and "1050" takes 13 to 16.
  const std::string line = "segnale,    1050,   1";
  const std::vector<LineField> fields = fields_of_line(line);
  ASSERT_EQ(fields.size(), 3u);
  ASSERT_EQ(fields[0].column, 1);
  ASSERT_EQ(fields[0].end_column, 8);  // one past "segnale"
  ASSERT_EQ(fields[1].column, 13);
  ASSERT_EQ(fields[1].end_column, 17);
  // A column from a field's start through its end_column belongs to that field. The line is 21
  // characters long, so 22 is just past its end.
  const std::pair<int, int> cases[] = {
      {1, 0}, {7, 0}, {8, 0},     // the keyword; 8: just after its last letter
      {13, 1}, {16, 1}, {17, 1},  // the position; 17: just after "1050"
      {21, 2}, {22, 2},           // the last field, and the end of the line
      {40, -1},                   // far past the end: no field
  };
  for (const auto& [column, field] : cases) EXPECT_EQ(field_at(fields, column), field) << "column " << column;
}

TEST(EditorFields, PositionsReadAsKilometres) {
  EXPECT_EQ(km_text(22650), "km 22.650");
  EXPECT_EQ(km_text(5), "km 0.005");
  EXPECT_EQ(km_text(-300), "km -0.300");
  EXPECT_EQ(km_text(-1050), "km -1.050");
  // The lowest int64 value is formatted without overflow.
  EXPECT_EQ(km_text(std::numeric_limits<std::int64_t>::min()), "km -9223372036854775.808");
  // Surrounding blanks and tabs and a leading '+' are accepted. An inner blank, an empty text and
  // a value beyond int64 give no number.
  EXPECT_EQ(number_in(" +1050 \t"), 1050);
  EXPECT_EQ(number_in("-30"), -30);
  EXPECT_FALSE(number_in("10 50"));
  EXPECT_FALSE(number_in(""));
  EXPECT_FALSE(number_in("99999999999999999999"));
}

// ---- hover on the embedded scenario ----

class EmbeddedHover : public ::testing::Test {
 protected:
  // The embedded scenario is checked once for the whole suite, without a route plan. Every hover
  // test reads the same model and provenance.
  static void SetUpTestSuite() {
    CheckRequest request;
    request.identity = embedded_identity();
    request.line_text = test::embedded_line_text();
    request.train_text = test::embedded_train_text();
    request.route_plan = false;
    result_ = new CheckResult(check_scenario(request));
  }
  // The result was allocated with new in SetUpTestSuite and is released here.
  static void TearDownTestSuite() { delete result_; }

  static std::optional<HoverText> hover(DescriptionFile file, int line, int column) {
    // Hovers read the same texts that were checked, so lines and columns match the provenance
    // recorded for the model.
    const std::string& text = file == DescriptionFile::kLine ? line_ : train_;
    return describe_at(text, file, line, column, result_->model, result_->provenance);
  }

  /// The 1-based line that starts with `start`.
  static int line_starting(const std::string& text, const std::string& start) {
    // Returns 0 when no line starts with the text.
    const std::vector<std::string_view> lines = lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].substr(0, start.size()) == start) return static_cast<int>(i) + 1;
    }
    return 0;
  }

  static inline CheckResult* result_ = nullptr;
  // Copies of the embedded texts are kept so tests can search them for the line numbers they hover
  // on.
  static inline const std::string line_ = test::embedded_line_text();
  static inline const std::string train_ = test::embedded_train_text();
};

TEST_F(EmbeddedHover, TheKeywordGivesItsMeaningAndTheFieldItCovers) {
  const int line = line_starting(train_, "segnale,    1050");
  // Column 3 falls inside "segnale". The hover covers the keyword field, columns 1 to 8.
  const std::optional<HoverText> h = hover(DescriptionFile::kTrain, line, 3);
  ASSERT_TRUE(h);
  EXPECT_NE(h->markdown.find("a signal"), std::string::npos);
  EXPECT_NE(h->markdown.find("`segnale, posizione, sx, s1, s2, s3, rapp, dx, d1, d2, d3, tempo`"), std::string::npos);
  EXPECT_EQ(h->column, 1);
  EXPECT_EQ(h->end_column, 8);
}

TEST_F(EmbeddedHover, ASignalPositionGivesItsKmCellAndWhatTheTrackHolds) {
  const int line = line_starting(train_, "segnale,    1050");
  // Column 14 falls inside "1050", which takes columns 13 to 16 of this line.
  const std::optional<HoverText> h = hover(DescriptionFile::kTrain, line, 14);
  ASSERT_TRUE(h);
  EXPECT_NE(h->markdown.find("km 1.050, cell 22"), std::string::npos) << h->markdown;  // 1050/50 + 1
  // The object in the author's values, written position beside the cell's start.
  EXPECT_NE(h->markdown.find(": signal at 1050 m (cell 22, from 1100 m): sx 1, s1 5, s2 1, s3 0, rapp 0, dx 0, d1 0, "
                             "d2 0, d3 0, tempo 0 (sx group 1: 5 1 0; no dx group; no tempo (kept only when sx is 2))"),
            std::string::npos)
      << h->markdown;
  // The provenance must point at the very train file line hovered on.
  EXPECT_NE(h->markdown.find("placed by train file line " + std::to_string(line)), std::string::npos);
  EXPECT_EQ(h->column, 13);
  EXPECT_EQ(h->end_column, 17);
}

TEST_F(EmbeddedHover, AGradientPositionShowsTheGradientItSets) {
  const int line = line_starting(line_, "pendenza,  3500,   5");
  // "pendenza," takes columns 1 to 9 and two blanks follow, so "3500" begins at column 12.
  const std::optional<HoverText> h = hover(DescriptionFile::kLine, line, 12);
  ASSERT_TRUE(h);
  EXPECT_NE(h->markdown.find("km 3.500, cell 70"), std::string::npos) << h->markdown;  // 3500/50
  EXPECT_NE(h->markdown.find("gradient +5 per mille"), std::string::npos) << h->markdown;
}

// A span's end is the cell before the one its end position begins.
TEST_F(EmbeddedHover, AMountainSpansEndsAreTheCellsItCovers) {
  const int line = line_starting(line_, "montagna,   37250,  55750");
  // Column 14 falls inside "37250", which takes columns 13 to 17, and column 22 inside "55750",
  // which takes columns 21 to 25.
  const std::optional<HoverText> start = hover(DescriptionFile::kLine, line, 14);
  ASSERT_TRUE(start);
  EXPECT_NE(start->markdown.find("km 37.250, cell 745"), std::string::npos) << start->markdown;  // 37250/50
  const std::optional<HoverText> end = hover(DescriptionFile::kLine, line, 22);
  ASSERT_TRUE(end);
  EXPECT_NE(end->markdown.find("km 55.750, cell 1114"), std::string::npos) << end->markdown;  // 55750/50 - 1
}

TEST_F(EmbeddedHover, AStationLineGivesItsEntryAreaAndTime) {
  // Kind 8, length 600 at 0: area p - n to p + n; the clock 19 10 0.
  const int first = line_starting(train_, "stazione,       0");
  // Column 3 falls on the keyword of the station line.
  const std::optional<HoverText> h = hover(DescriptionFile::kTrain, first, 3);
  ASSERT_TRUE(h);
  EXPECT_NE(h->markdown.find("station entry 1, kind 8: area -600 to 600 m, station cell 11, time 19:10:00"),
            std::string::npos)
      << h->markdown;
  // PRATO, the sixth: kind 4, length 600 at 16250 with value 6 set: 15950 to 16550 + 50.
  const int prato = line_starting(train_, "stazione,   16250");
  // Column 14 falls inside "16250". The area end 16550 + 50 gives 16600.
  const std::optional<HoverText> p = hover(DescriptionFile::kTrain, prato, 14);
  ASSERT_TRUE(p);
  EXPECT_NE(p->markdown.find("station entry 6, kind 4: area 15950 to 16600 m, station cell 331, no time"),
            std::string::npos)
      << p->markdown;
}

TEST_F(EmbeddedHover, NothingOnACommentASectionOrPastTheLine) {
  EXPECT_FALSE(hover(DescriptionFile::kTrain, 1, 2));  // [generale]
  EXPECT_FALSE(hover(DescriptionFile::kTrain, 100000, 1));
  // A line starting with "- " is a comment, even though it holds a keyword.
  const std::string comment = "[generale]\n- segnale, not here\n";
  EXPECT_FALSE(describe_at(comment, DescriptionFile::kTrain, 2, 3, result_->model, result_->provenance));
}

// ---- completion ----

std::set<std::string> labels(const std::vector<KeywordCompletion>& items) {
  // Labels are gathered in a set, so order and duplicates do not count.
  std::set<std::string> out;
  for (const KeywordCompletion& item : items) out.insert(item.label);
  return out;
}

TEST(EditorCompletion, OffersTheKeywordsThatFitWhereTheCursorIs) {
  const std::string line = "[generale]\n\n[curve]\n\n";
  EXPECT_EQ(labels(completions_at(line, DescriptionFile::kLine, 2, 1)),
            (std::set<std::string>{"lunghezza percorso", "progressiva chilometrica", "sfondo", "ripetizione segnali"}));
  EXPECT_EQ(labels(completions_at(line, DescriptionFile::kLine, 4, 1)),
            (std::set<std::string>{"pendenza", "curva", "montagna", "indicatori_vmax", "cartello_indicatore"}));
  EXPECT_EQ(labels(completions_at(line, DescriptionFile::kLine, 1, 1)), (std::set<std::string>{"[generale]"}));
  const std::string train = "[generale]\nseg\nsegnale, 1050\n";
  const std::set<std::string> train_words = labels(completions_at(train, DescriptionFile::kTrain, 2, 4));
  EXPECT_EQ(train_words.size(), 10u);
  EXPECT_EQ(train_words.count("segnale"), 1u);
  // Column 12 falls inside "1050", which takes columns 10 to 13 of "segnale, 1050".
  EXPECT_TRUE(completions_at(train, DescriptionFile::kTrain, 3, 12).empty()) << "a value takes no keyword";
}

// ---- outline ----

TEST(EditorOutline, SectionsHoldTheStationsSignalsAndSlowdownsOfTheEmbeddedTrain) {
  // Every top-level entry must be a section. Stations, signals and slowdowns are counted only
  // among their children.
  const std::vector<OutlineEntry> outline = outline_of(test::embedded_train_text(), DescriptionFile::kTrain, false);
  std::map<OutlineKind, int> counts;
  std::map<std::string, const OutlineEntry*> sections;
  for (const OutlineEntry& section : outline) {
    EXPECT_EQ(section.kind, OutlineKind::kSection);
    sections[section.name] = &section;
    for (const OutlineEntry& child : section.children) ++counts[child.kind];
  }
  EXPECT_EQ(outline.size(), 8u);
  EXPECT_EQ(counts[OutlineKind::kStation], 16);
  EXPECT_EQ(counts[OutlineKind::kSignal], 45);
  EXPECT_EQ(counts[OutlineKind::kSlowdown], 1);
  ASSERT_TRUE(sections.count("[stazioni]"));
  const OutlineEntry& first = sections["[stazioni]"]->children.front();
  EXPECT_EQ(first.name, "FIRENZE S.M.N.");
  EXPECT_EQ(first.detail, "km 0.000");
  ASSERT_TRUE(sections.count("[segnali]"));
  EXPECT_EQ(sections["[segnali]"]->children.front().name, "segnale km 1.050");
  // Its values named as the author writes them.
  EXPECT_EQ(sections["[segnali]"]->children.front().detail, "sx 1, s1 5, s2 1, s3 0, rapp 0, dx 0, d1 0, d2 0, d3 0, tempo 0");
  ASSERT_TRUE(sections.count("[rallentamenti]"));
  EXPECT_EQ(sections["[rallentamenti]"]->children.front().name, "rallentamento km 70.850");
  EXPECT_EQ(sections["[rallentamenti]"]->children.front().detail, "30 km/h");
}

TEST(EditorOutline, AStationIsNamedByItsNameFieldOnly) {
  // The station's 16 values, written without a name. A name, when present, comes as a 17th value.
  const std::string values = "stazione, 2750, 12, 500, 0, 0, 1, 1,1,0, 4,1,1, 0, 7,0,0";
  const std::pair<std::string, const char*> cases[] = {
      {values + ", RIFREDI", "RIFREDI"},
      {values + ", \"RIFREDI, FI\"", "RIFREDI, FI"},
      {values, ""},  // no name: not its last value, the seconds
  };
  for (const auto& [station, name] : cases) {
    const std::vector<OutlineEntry> outline =
        outline_of("[generale]\n" + station + "\n", DescriptionFile::kTrain, false);
    ASSERT_EQ(outline.size(), 1u) << station;
    ASSERT_EQ(outline[0].children.size(), 1u) << station;
    EXPECT_EQ(outline[0].children[0].name, name) << station;
    EXPECT_EQ(outline[0].children[0].detail, "km 2.750") << station;
  }
}

TEST(EditorOutline, StopsAfterItsLimitWithAnEntryOnTheLineWhereItStopped) {
  std::string text = "[generale]\n[segnali]\n";
  for (int i = 0; i < 20; ++i) text += "segnale, " + std::to_string(1000 + 100 * i) + ", 1\n";
  // A limit of 10 entries, counting sections and signals together.
  const std::vector<OutlineEntry> outline = outline_of(text, DescriptionFile::kTrain, false, 10);
  ASSERT_EQ(outline.size(), 3u);
  EXPECT_EQ(outline[1].children.size(), 8u);  // two sections and eight signals make ten
  EXPECT_EQ(outline[2].kind, OutlineKind::kSection);
  EXPECT_EQ(outline[2].line, 11);  // the ninth signal, the first left out
  EXPECT_NE(outline[2].detail.find("10"), std::string::npos);
  // 2 sections plus 20 signals make exactly 22 entries, so nothing is cut and no extra section is
  // added.
  EXPECT_EQ(outline_of(text, DescriptionFile::kTrain, false, 22).size(), 2u) << "exactly the limit: no note";
}

TEST(EditorOutline, NamesInWindows1252ComeOutAsUtf8) {
  // The station name ends in a single byte above 127, as a Windows-1252 file would hold it.
  const std::string text = "[generale]\n[stazioni]\nstazione, 0, 8, 600, 0,0,0, 0,0,0, 0,0,0, 0, 19,10,0, FORL\xCC\n";
  const std::vector<OutlineEntry> outline = outline_of(text, DescriptionFile::kTrain, false);
  ASSERT_EQ(outline.size(), 2u);
  ASSERT_EQ(outline[1].children.size(), 1u);
  // That single byte must come out as the two-byte UTF-8 sequence in the expected name.
  EXPECT_EQ(outline[1].children[0].name, "FORL\xC3\x8C");
}

}  // namespace
}  // namespace sb
