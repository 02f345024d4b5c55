// The five fixed texts a build writes: their shape, their bytes and the way
// they replace older files.

#include <cstddef>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "documents/notes_page.h"
#include "documents/slowdown_order.h"
#include "documents/train_card.h"
#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"
#include "tests/golden_digests.h"
#include "tests/sha256.h"

namespace sb {
namespace {

using test::sha256_hex;

// One row per fixed text. content yields the listed lines including the closing end marker, and
// write puts that text into a folder under the name that file_name gives. line_count, first_line
// and last_line describe the written text after splitting at CR LF, without the marker.
// non_ascii_bytes counts written bytes of 0x80 or above.
struct TextCase {
  const char* label;
  TextLines (*content)();
  void (*write)(Folder&, const ScenarioIdentity&);
  // A member-function pointer rather than a fixed name, so the same row can be checked against
  // embedded_identity() and against any other identity.
  std::string (ScenarioIdentity::*file_name)() const;
  std::size_t line_count;
  const char* first_line;
  const char* last_line;
  std::size_t non_ascii_bytes;
};

// Train card's first and last lines are both empty, so its bytes begin with CR LF and end in CR LF
// CR LF. The notes page's 2 high bytes are the two accented bytes that
// AccentsAreSingleWindows1252Bytes looks for.
const TextCase kTexts[] = {
    {"line_description", line_content, dati_linea, &ScenarioIdentity::line_description_file, 188, "[generale]",
     "[fine]", 0},
    {"train_description", train_content, dati_treno, &ScenarioIdentity::train_description_file, 89, "[generale]",
     "[fine]", 0},
    {"notes_page", notes_content, dati_note, &ScenarioIdentity::notes_file, 8,
     "Autore:", "quotidiano dei macchinisti, dove tutto funziona bene.", 2},
    {"slowdown_order", slowdown_order_content, dati_rallentamenti, &ScenarioIdentity::slowdown_order_file, 46, "",
     "     i giorni esclusi i seguenti:.........", 0},
    {"train_card", train_card_content, dati_scheda, &ScenarioIdentity::train_card_file, 53, "", "", 0},
};

// Names the case in failure messages.
void PrintTo(const TextCase& text, std::ostream* os) { *os << text.label; }

// Splits written bytes at CR LF; a line end that is not CR LF, or bytes after
// the last CR LF, fail the test.
std::vector<std::string> split_crlf(const std::string& bytes) {
  // Empty input gives no lines and no failure. For example, "a\r\nb\r\n" gives {"a","b"}, while
  // "a\r\nb" gives {"a"} plus a failure.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "bytes after the last CR LF: " << bytes.substr(start);
      break;
    }
    lines.push_back(bytes.substr(start, end - start));
    // Skipping two bytes steps over the whole CR LF. Back-to-back CR LF pairs yield an empty line,
    // which is how train card's empty last line appears.
    start = end + 2;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A lone CR or LF is not a split point, so it survives inside a line and is caught here.
    EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << "stray line end in line " << i + 1;
  }
  return lines;
}

// content() still holds the end marker; rendering is expected to drop it.
std::vector<std::string> written_lines(TextLines (*content)()) { return split_crlf(render_fixed_text(content())); }

class EmbeddedTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(EmbeddedTextTest, EveryLineEndsInCrLfAndTheCountIsStated) {
  const TextCase& text = GetParam();
  const std::string bytes = render_fixed_text(text.content());
  // Without this guard, substr(size - 2) on a shorter string would be given a wrapped position and
  // throw.
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const auto lines = split_crlf(bytes);
  // Asserting the count first keeps front() and back() off an empty vector.
  ASSERT_EQ(lines.size(), text.line_count);
  EXPECT_EQ(lines.front(), text.first_line);
  EXPECT_EQ(lines.back(), text.last_line);
}

// The list carries exactly one entry more than the written lines, the marker, and the marker text
// must appear nowhere in the rendered bytes.
TEST_P(EmbeddedTextTest, ListIsClosedByTheEndMarkerWhichIsNeverWritten) {
  const TextCase& text = GetParam();
  const TextLines lines = text.content();
  ASSERT_EQ(lines.size(), text.line_count + 1);
  EXPECT_EQ(lines.back(), kEndMarker);
  EXPECT_EQ(render_fixed_text(lines).find(kEndMarker), std::string::npos);
}

// Tab and every other byte below 0x20 fail; only CR and LF pass. Reading through unsigned char
// keeps bytes of 0x80 and above from comparing as negative.
TEST_P(EmbeddedTextTest, BytesAreSingleByteText) {
  const TextCase& text = GetParam();
  std::size_t high = 0;
  for (unsigned char byte : render_fixed_text(text.content())) {
    // int{byte} prints the number instead of the raw character.
    EXPECT_FALSE(byte < 0x20 && byte != '\r' && byte != '\n') << "control byte " << int{byte};
    if (byte >= 0x80) ++high;
  }
  EXPECT_EQ(high, text.non_ascii_bytes);
}

// Size and SHA-256 come from the golden table keyed by file name, and the folder must end up
// holding only the one file that write produced.
TEST_P(EmbeddedTextTest, MatchesTheDefaultBuildByteForByte) {
  const TextCase& text = GetParam();
  MemoryFolder folder;
  text.write(folder, embedded_identity());
  const auto bytes = folder.read((embedded_identity().*text.file_name)());
  ASSERT_TRUE(bytes.has_value());
  const test::ExpectedFile golden = test::golden((embedded_identity().*text.file_name)());
  EXPECT_EQ(bytes->size(), golden.size);
  EXPECT_EQ(sha256_hex(*bytes), golden.sha256);
  EXPECT_EQ(folder.files().size(), 1u);
}

// The old file is twice as long as the new text, so any leftover tail of it would make the
// read-back differ from the freshly rendered bytes.
TEST_P(EmbeddedTextTest, LongerOlderFileIsReplacedWhole) {
  const TextCase& text = GetParam();
  const std::string name = (embedded_identity().*text.file_name)();
  MemoryFolder folder;
  folder.replace(name, std::string(render_fixed_text(text.content()).size() * 2, 'x') + "\r\n");
  text.write(folder, embedded_identity());
  EXPECT_EQ(folder.read(name), render_fixed_text(text.content()));
}

// With identity {"Roma_Napoli", "42"}, the single file must carry that identity's name while its
// bytes stay those of the embedded text.
TEST_P(EmbeddedTextTest, OtherIdentityChangesOnlyTheFileName) {
  const TextCase& text = GetParam();
  const ScenarioIdentity other{"Roma_Napoli", "42"};
  MemoryFolder folder;
  text.write(folder, other);
  ASSERT_EQ(folder.files().size(), 1u);
  EXPECT_EQ(folder.files().begin()->first, (other.*text.file_name)());
  EXPECT_EQ(folder.files().begin()->second, render_fixed_text(text.content()));
}

// Each label becomes the test's parameter name, so labels must stay letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(FixedTexts, EmbeddedTextTest, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.label); });

// The digest itself, on the standard vectors (one block, two blocks, empty).
TEST(Sha256, KnownDigests) {
  // The golden comparisons go through the same sha256_hex, so a digest fault would show up here as
  // well as there.
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// ---- Line lengths and blanks -------------------------------------------------

std::size_t train_card_length(std::size_t line) {
  switch (line) {
    case 1:
    case 2:
    case 12:
    case 53: return 0;
    case 3:
    case 13: return 82;
    case 8: return 56;
    case 9: return 64;
    case 10:
    case 11: return 57;
    default: return 83;
  }
}

TEST(TrainCard, LineLengths) {
  const auto lines = written_lines(train_card_content);
  ASSERT_EQ(lines.size(), 53u);
  // n counts from 1, so the line is read at index n - 1.
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    EXPECT_EQ(lines[n - 1].size(), train_card_length(n)) << "line " << n;
  }
}

TEST(TrainCard, LineNineKeepsSevenTrailingBlanks) {
  const auto lines = written_lines(train_card_content);
  ASSERT_GE(lines.size(), 9u);
  const std::string& line = lines[8];
  ASSERT_EQ(line.size(), 64u);
  EXPECT_EQ(line.find_last_not_of(' '), line.size() - 8);
  EXPECT_EQ(line[line.size() - 8], '|');
}

TEST(TrainCard, HeadingRuleAlsoClosesTheTable) {
  const auto lines = written_lines(train_card_content);
  ASSERT_EQ(lines.size(), 53u);
  EXPECT_EQ(lines[15], lines[51]);
  EXPECT_EQ(lines[15].find_first_not_of(" |_"), std::string::npos);
}

TEST(SlowdownOrder, LineLengthsAndNoTrailingBlanks) {
  const auto lines = written_lines(slowdown_order_content);
  ASSERT_EQ(lines.size(), 46u);
  const std::vector<std::pair<std::size_t, std::size_t>> stated = {{1, 0}, {6, 0}, {40, 0}, {4, 81}, {8, 81}, {7, 79}};
  for (const auto& [n, length] : stated) EXPECT_EQ(lines[n - 1].size(), length) << "line " << n;
  for (std::size_t n = 9; n <= 39; ++n) EXPECT_EQ(lines[n - 1].size(), 82u) << "line " << n;
  for (const auto& line : lines) {
    if (!line.empty()) {
      EXPECT_NE(line.back(), ' ') << line;
    }
  }
}

TEST(SlowdownOrder, TwentyFiveBlankRowsBetweenTheSameRule) {
  const auto lines = written_lines(slowdown_order_content);
  ASSERT_EQ(lines.size(), 46u);
  EXPECT_EQ(lines[11], lines[38]);
  for (std::size_t n = 14; n <= 38; ++n) {
    EXPECT_EQ(lines[n - 1], lines[13]) << "line " << n;
    EXPECT_EQ(lines[n - 1].find_first_not_of(" |"), std::string::npos) << "line " << n;
  }
}

TEST(SlowdownOrder, KeyListsDBeforeC) {
  const auto lines = written_lines(slowdown_order_content);
  ASSERT_EQ(lines.size(), 46u);
  const char* const letters[] = {" A - ", " B - ", " D - ", " C - "};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lines[41 + i].rfind(letters[i], 0), 0u) << i;
}

TEST(NotesPage, AccentsAreSingleWindows1252Bytes) {
  const auto lines = written_lines(notes_content);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[4].substr(8, 3), " \xE8 ");
  EXPECT_NE(lines[6].find("difficolt\xE0 "), std::string::npos);
  const std::string bytes = render_fixed_text(notes_content());
  EXPECT_EQ(bytes.find('\xC3'), std::string::npos) << "UTF-8 lead byte written";
}

// Texts whose lines neither begin nor end with a blank.
TEST(TrimmedTexts, NoLeadingOrTrailingBlanks) {
  // Empty lines are skipped because front() and back() need at least one byte.
  for (auto content : {line_content, notes_content}) {
    for (const auto& line : written_lines(content)) {
      if (line.empty()) continue;
      EXPECT_NE(line.front(), ' ') << line;
      EXPECT_NE(line.back(), ' ') << line;
    }
  }
}

TEST(NotesPage, LineThreeIsEmpty) {
  const auto lines = written_lines(notes_content);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_TRUE(lines[2].empty());
}

TEST(TrainDescription, ClockLineEndsWithOneBlank) {
  const auto lines = written_lines(train_content);
  ASSERT_GE(lines.size(), 5u);
  const std::string& line = lines[4];
  ASSERT_GE(line.size(), 2u);
  EXPECT_EQ(line.back(), ' ');
  EXPECT_NE(line[line.size() - 2], ' ');
}

// ---- Sections ------------------------------------------------------------------

// Each "[heading]" with the number of lines up to the next heading.
std::vector<std::pair<std::string, int>> sections(const std::vector<std::string>& lines) {
  // Lines before the first heading are not counted, and a heading is not counted in its own
  // section. For example, {"[a]","x","","[b]"} gives {("[a]",2),("[b]",0)}, since empty lines
  // count as body lines.
  std::vector<std::pair<std::string, int>> found;
  for (const auto& line : lines) {
    if (!line.empty() && line.front() == '[') {
      found.emplace_back(line, 0);
    } else if (!found.empty()) {
      ++found.back().second;
    }
  }
  return found;
}

// 8+51+68+28+23+3 = 181 body lines plus 7 headings make the 188 lines stated in kTexts.
TEST(LineDescription, SectionsHoldTheStatedCounts) {
  const std::vector<std::pair<std::string, int>> expected = {
      {"[generale]", 8},  {"[curve]", 51},      {"[pendenze]", 68}, {"[montagne]", 28},
      {"[cartelli]", 23}, {"[indicazioni]", 3}, {"[fine]", 0}};
  EXPECT_EQ(sections(written_lines(line_content)), expected);
}

// 4+1+14+16+1+45 = 81 body lines plus 8 headings make the 89 lines stated in kTexts.
TEST(TrainDescription, SectionsHoldTheStatedCounts) {
  const std::vector<std::pair<std::string, int>> expected = {
      {"[generale]", 4},      {"[aderenze]", 1}, {"[vel_limite]", 14}, {"[stazioni]", 16},
      {"[rallentamenti]", 1}, {"[segnali]", 45}, {"[codici]", 0},      {"[fine]", 0}};
  EXPECT_EQ(sections(written_lines(train_content)), expected);
}

// ---- Line description: blanks after every comma --------------------------------

struct LineShape {
  const char* section;
  const char* pattern;
};

// Fixed blanks after each comma per kind of line, whatever the number widths.
const LineShape kLineShapes[] = {
    {"[curve]", R"(curva[sd][1-5],  \d+,  \d+)"},
    {"[pendenze]", R"(pendenza,  (0|[1-9]\d*),   (0|-?[1-9]\d*))"},
    {"[montagne]", R"(montagna,   \d+,  \d+,  \d+)"},
    {"[cartelli]", R"(indicatori_vmax,  \d+(,  \d+){4}((,  \d+){3}|(,  ){3}),  \d+)"},
    {"[indicazioni]", R"(cartello_indicatore,  \d+,   \(.*\))"},
};

// The lines of one section of the written text.
std::vector<std::string> section_lines(const std::vector<std::string>& lines, const std::string& heading) {
  // inside is reset at every heading, so a heading that appears twice would contribute both
  // bodies. A heading that never appears gives an empty result.
  std::vector<std::string> body;
  bool inside = false;
  for (const auto& line : lines) {
    if (!line.empty() && line.front() == '[') {
      inside = line == heading;
    } else if (inside) {
      body.push_back(line);
    }
  }
  return body;
}

// The first number after the first comma: the position of the line.
long position_of(const std::string& line) { return std::stol(line.substr(line.find(',') + 1)); }

// position_of relies on std::stol skipping the blanks after the comma, so "curvas2,  1000,  400"
// gives 1000. [indicazioni] lines are only shape-checked, with no ordering.
TEST(LineDescription, EveryLineHasItsKindsBlanksAndPositionsAscend) {
  const auto lines = written_lines(line_content);
  for (const LineShape& shape : kLineShapes) {
    // Built once per section, not once per line.
    const std::regex pattern(shape.pattern);
    const auto body = section_lines(lines, shape.section);
    ASSERT_FALSE(body.empty()) << shape.section;
    for (std::size_t i = 0; i < body.size(); ++i) {
      EXPECT_TRUE(std::regex_match(body[i], pattern)) << shape.section << ": '" << body[i] << "'";
      if (i > 0 && std::string(shape.section) != "[indicazioni]") {
        EXPECT_LT(position_of(body[i - 1]), position_of(body[i])) << body[i];
      }
    }
  }
}

// Lines whose exact text is stated: each checks one formatting rule.
struct StatedLine {
  TextLines (*content)();
  // 1-based line number within the written text.
  std::size_t number;
  const char* text;
};

const StatedLine kStatedLines[] = {
    {line_content, 2, "lunghezza percorso,    97000"},
    {line_content, 11, "curvas2,  1000,  400"},
    {line_content, 63, "pendenza,  0,   2"},
    {line_content, 117, "pendenza,  81750,   -11"},
    {line_content, 132, "montagna,   18800,  18850,  2"},
    {line_content, 161, "indicatori_vmax,  1000,  105,  115,  120,  0,  ,  ,  ,  0"},
    {line_content, 167, "indicatori_vmax,  16800,  110,  115,  120,  0,  110,  115,  120,  0"},
    {line_content, 175, "indicatori_vmax,  60100,  125,  135,  140,  0,  125,  130,  140,  0"},
    {line_content, 186, "cartello_indicatore,  70250,   (VIADOTTO)(SETTA   )"},
    {train_content, 5, "orologio,    19              9             40 "},
    {train_content, 7, "aderenza,   0,    100"},
    {train_content, 9, "velocita,   0,    30"},
    {train_content, 10, "velocita,     900,   120"},
    {train_content, 25, "stazione,    2750, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,  120,   0, 0, 0, FIRENZE RIFREDI"},
    {train_content, 41, "rallentamento,   70850,    30, 1000, 0,  0,  0"},
    {train_content, 43, "segnale,    1050,   1, 5, 1,  0, 0,    0,  0,0,0, 0"},
    {train_content, 71, "segnale,   60150,   2, 4, 1,  0, 0,    2,  2,1,0, 215"},
};

TEST(StatedLines, WrittenExactly) {
  for (const StatedLine& stated : kStatedLines) {
    const auto lines = written_lines(stated.content);
    // The assertion keeps number - 1 inside the vector before indexing.
    ASSERT_LE(stated.number, lines.size());
    EXPECT_EQ(lines[stated.number - 1], stated.text) << "line " << stated.number;
  }
}

// ---- Train description: right-aligned number fields ------------------------------

// The comma-separated fields after the keyword.
std::vector<std::string> fields_of(const std::string& line) {
  // The keyword before the first comma is dropped, and the last field runs to the end of the line.
  // For example, "velocita,     900,   120" gives {"     900", "   120"}, and a line without a
  // comma gives nothing.
  std::vector<std::string> fields;
  std::size_t at = line.find(',');
  while (at != std::string::npos) {
    const std::size_t next = line.find(',', at + 1);
    fields.push_back(line.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return fields;
}

struct FieldLayout {
  const char* section;
  std::size_t first_line;  // lines before it in the section follow other widths
  // Widths count every byte of a field, leading blanks included.
  std::vector<std::size_t> widths;
  bool trailing_text;  // one more field: a blank and free text
};

// [vel_limite] skips its first line because "velocita,   0,    30" has a 4-byte first field, while
// later lines such as "     900" have 8. In [segnali], the trailing field is the tempo read by
// OnlyThreeSignalsCarryATempo.
const FieldLayout kFieldLayouts[] = {
    {"[vel_limite]", 1, {8, 6}, false},
    {"[stazioni]", 0, {8, 3, 5, 3, 2, 2, 3, 1, 1, 3, 1, 1, 5, 4, 2, 2}, true},
    {"[segnali]", 0, {8, 4, 2, 2, 3, 2, 5, 3, 1, 1}, true},
};

TEST(TrainDescription, NumbersAreRightAlignedInTheirWidths) {
  const auto lines = written_lines(train_content);
  // Leading blanks, then digits only, so no sign and no trailing blank fits.
  const std::regex number(R"( *\d+)");
  for (const FieldLayout& layout : kFieldLayouts) {
    const auto body = section_lines(lines, layout.section);
    ASSERT_GT(body.size(), layout.first_line) << layout.section;
    for (std::size_t i = layout.first_line; i < body.size(); ++i) {
      const auto fields = fields_of(body[i]);
      ASSERT_EQ(fields.size(), layout.widths.size() + (layout.trailing_text ? 1 : 0)) << body[i];
      for (std::size_t f = 0; f < layout.widths.size(); ++f) {
        EXPECT_EQ(fields[f].size(), layout.widths[f]) << body[i] << " field " << f + 1;
        EXPECT_TRUE(std::regex_match(fields[f], number)) << body[i] << " field " << f + 1;
      }
      if (layout.trailing_text) {
        // rfind(' ', 0) == 0 means the trailing field starts with a blank.
        EXPECT_EQ(fields.back().rfind(' ', 0), 0u) << body[i];
      }
    }
  }
}

// Converts at most count fields and fewer when the line has fewer. The limit keeps a trailing
// station name away from std::stol, which throws on non-numbers.
std::vector<long> numbers_of(const std::string& line, std::size_t count) {
  const auto fields = fields_of(line);
  std::vector<long> numbers;
  for (std::size_t f = 0; f < count && f < fields.size(); ++f) numbers.push_back(std::stol(fields[f]));
  return numbers;
}

TEST(TrainDescription, ProfilesBeginAtZero) {
  const auto lines = written_lines(train_content);
  for (const char* section : {"[aderenze]", "[vel_limite]"}) {
    const auto body = section_lines(lines, section);
    ASSERT_FALSE(body.empty()) << section;
    EXPECT_EQ(position_of(body.front()), 0) << section;
  }
}

TEST(TrainDescription, PositionsAscendWithinEachSection) {
  const auto lines = written_lines(train_content);
  for (const char* section : {"[vel_limite]", "[stazioni]", "[segnali]"}) {
    const auto body = section_lines(lines, section);
    ASSERT_FALSE(body.empty()) << section;
    for (std::size_t i = 1; i < body.size(); ++i) {
      // Strictly ascending, so two lines at the same position also fail.
      EXPECT_LT(position_of(body[i - 1]), position_of(body[i])) << body[i];
    }
  }
}

TEST(TrainDescription, StationsSitOnCellsAndOnlyEndsCarryATime) {
  const auto body = section_lines(written_lines(train_content), "[stazioni]");
  ASSERT_EQ(body.size(), 16u);
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto v = numbers_of(body[i], 16);
    ASSERT_EQ(v.size(), 16u);
    EXPECT_EQ(v[0] % 50, 0) << body[i];
    EXPECT_EQ(v[2] % 100, 0) << body[i];
    const std::vector<long> time(v.begin() + 13, v.end());
    const std::vector<long> expected = i == 0                 ? std::vector<long>{19, 10, 0}
                                       : i + 1 == body.size() ? std::vector<long>{20, 7, 0}
                                                              : std::vector<long>{0, 0, 0};
    EXPECT_EQ(time, expected) << body[i];
  }
}

TEST(TrainDescription, OnlyThreeSignalsCarryATempo) {
  const auto body = section_lines(written_lines(train_content), "[segnali]");
  std::vector<std::pair<long, long>> timed;
  for (const auto& line : body) {
    // std::stol skips the leading blank of the last field, so " 215" reads as 215.
    const long tempo = std::stol(fields_of(line).back());
    if (tempo != 0) timed.emplace_back(position_of(line), tempo);
  }
  const std::vector<std::pair<long, long>> expected = {{60150, 215}, {94250, 215}, {95500, 230}};
  EXPECT_EQ(timed, expected);
}

}  // namespace
}  // namespace sb
