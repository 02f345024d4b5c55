// The editor's text as the language server keeps it: ranged edits counted in
// UTF-16 units over any line ends, and UTF-8 quoted as Windows-1252 read back.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/lsp_text_edit.h"
#include "text/misread_utf8.h"
#include "text/windows1252.h"

namespace sb {
namespace {

// "ab" CR LF "càd" LF "🚂x" CR "end": à is 2 bytes and 1 unit, 🚂 4 bytes and 2 units.
const std::string kText = "ab\r\nc\xC3\xA0" "d\n\xF0\x9F\x9A\x82x\rend";

struct OffsetCase {
  const char* name;
  EditorPosition position;
  std::size_t offset;
};

TEST(LspTextEdit, PositionsCountUtf16UnitsOnEveryKindOfLine) {
  const OffsetCase cases[] = {
      {"start", {0, 0}, 0},
      {"before_crlf", {0, 2}, 2},
      {"past_the_line_end_stops_there", {0, 9}, 2},
      {"second_line_after_crlf", {1, 0}, 4},
      {"after_a_two_byte_character", {1, 2}, 7},
      {"end_of_lf_line", {1, 3}, 8},
      {"after_a_surrogate_pair", {2, 2}, 13},
      {"inside_a_surrogate_pair_is_its_start", {2, 1}, 9},
      {"after_a_lone_cr", {3, 1}, 16},
      {"line_past_the_last_is_the_end", {7, 0}, kText.size()},
  };
  for (const OffsetCase& c : cases) EXPECT_EQ(offset_of(kText, c.position), c.offset) << c.name;
}

struct EditCase {
  const char* name;
  EditorPosition start;
  EditorPosition end;
  const char* replacement;
  std::string expected;
};

TEST(LspTextEdit, AnEditReplacesExactlyItsRange) {
  const std::vector<EditCase> cases = {
      {"multibyte_replaced", {1, 1}, {1, 2}, "e", "ab\r\nced\n\xF0\x9F\x9A\x82x\rend"},
      {"after_the_locomotive", {2, 2}, {2, 3}, "yz", "ab\r\nc\xC3\xA0" "d\n\xF0\x9F\x9A\x82yz\rend"},
      {"spanning_three_line_ends", {0, 1}, {3, 1}, "-", "a-nd"},
      {"insertion", {1, 0}, {1, 0}, "\xC3\xA8", "ab\r\n\xC3\xA8" "c\xC3\xA0" "d\n\xF0\x9F\x9A\x82x\rend"},
      {"deleting_a_crlf_whole", {0, 2}, {1, 0}, "", "abc\xC3\xA0" "d\n\xF0\x9F\x9A\x82x\rend"},
      {"backwards_range", {1, 3}, {1, 0}, "", "ab\r\n\n\xF0\x9F\x9A\x82x\rend"},
      {"append_past_the_end", {9, 0}, {9, 0}, "\n", kText + "\n"},
  };
  for (const EditCase& c : cases) {
    std::string text = kText;
    apply_edit(text, c.start, c.end, c.replacement);
    EXPECT_EQ(text, c.expected) << c.name;
  }
}

TEST(LspTextEdit, EditsInSequenceEachSeeTheTextTheOneBeforeLeft) {
  // As an editor sends them in one didChange: typing, then a paste across lines.
  std::string text = "[generale]\nsegnale, 1050\nfine\n";
  apply_edit(text, {1, 9}, {1, 9}, "\xF0\x9F\x9A\x82");      // "segnale, 🚂1050"
  apply_edit(text, {1, 11}, {1, 15}, "2250");                // after the pair: the number
  apply_edit(text, {0, 10}, {1, 0}, "\r\n- nota\r\n");       // a comment line between
  EXPECT_EQ(text, "[generale]\r\n- nota\r\nsegnale, \xF0\x9F\x9A\x82" "2250\nfine\n");
}

struct RepairCase {
  const char* name;
  std::string quoted;  ///< as a message quotes it
  std::string shown;   ///< as the author typed it
};

TEST(MisreadUtf8, TextQuotedAsWindows1252ComesBackAsTyped) {
  const std::string locomotive = "\xF0\x9F\x9A\x82";
  const std::string smiles = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
  const std::string accents = "\xC3\x81\xC3\x8D\xC3\x90";  // their second bytes: 81, 8D, 90, undefined in the code page
  const RepairCase cases[] = {
      {"emoji_pair", "found '" + windows1252_to_utf8(smiles) + " 22650'", "found '" + smiles + " 22650'"},
      {"accent_and_emoji", windows1252_to_utf8("CITT\xC3\x80 " + locomotive), "CITT\xC3\x80 " + locomotive},
      {"undefined_bytes_of_the_code_page", windows1252_to_utf8(accents), accents},
      {"real_windows1252_stays", "stazione FORL\xC3\x8C e CITT\xC3\x80", "stazione FORL\xC3\x8C e CITT\xC3\x80"},
      {"windows1252_beside_a_misread_emoji", "FORL\xC3\x8C " + windows1252_to_utf8(locomotive),
       "FORL\xC3\x8C " + locomotive},
      {"ascii", "expected a number, found 'x'", "expected a number, found 'x'"},
  };
  for (const RepairCase& c : cases) EXPECT_EQ(repair_misread_utf8(c.quoted), c.shown) << c.name;
}

}  // namespace
}  // namespace sb
