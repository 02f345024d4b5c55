// The field reader: fields, blanks, quotes, line ends, number widths and the
// run-time failures a malformed description causes.

#include "compiler/field_reader.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sb {
namespace {

// One read: 't' text, 'i' 32-bit, 'h' 16-bit, 'b' 8-bit; the value it must
// give (numbers in decimal) and the line the field began on.
struct Read {
  // One of the four letters read_one switches on; any other letter records a test failure and
  // yields an empty string.
  char kind;
  // Compared with read_one's result, so numbers are written as std::to_string prints them: a
  // leading plus or leading zeros never appear, and an 8-bit value shows as decimal digits, not as
  // a character.
  std::string value;
  // Checked with field_line() right after the read, so it is the line on which that field began,
  // even when a quoted field runs on past line ends.
  int line;
};

// Turns every read into a string so one table can hold text and numbers of all widths.
// read_uint8's result goes to std::to_string through integer promotion, so a field "255" comes
// back as "255" rather than as one byte.
std::string read_one(FieldReader& in, char kind) {
  switch (kind) {
    case 't': return in.read_text();
    case 'i': return std::to_string(in.read_int32());
    case 'h': return std::to_string(in.read_int16());
    case 'b': return std::to_string(in.read_uint8());
  }
  // Reached only for a letter outside the four. ADD_FAILURE records the error without ending the
  // test, and the empty string lets the remaining reads still be checked.
  ADD_FAILURE() << "unknown read kind " << kind;
  return {};
}

struct ReadCase {
  const char* label;
  std::string input;
  std::vector<Read> reads;
};

// GoogleTest calls this to show a parameter in its messages; printing only the label keeps raw
// inputs with line ends and tabs out of them.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

// Each label also becomes the test's name through the generator below, so every label must be
// unique and made only of letters, digits and underscores.
const ReadCase kReadCases[] = {
    {"BlanksSeparateNumbers",
     "  12   -7\t+3,4   \r\n5",
     {{'i', "12", 1}, {'i', "-7", 1}, {'i', "3", 1}, {'i', "4", 1}, {'i', "5", 2}}},
    {"NumberEndedByBlankThenText", "12 abc,x", {{'i', "12", 1}, {'t', "abc", 1}, {'t', "x", 1}}},
    {"EmptyFieldsReadZero", ",  ,\r\n5", {{'i', "0", 1}, {'i', "0", 1}, {'i', "0", 1}, {'i', "5", 2}}},
    {"EmptyNarrowFieldsReadZero", ",\t,", {{'h', "0", 1}, {'b', "0", 1}}},
    {"LineEndAloneIsAnEmptyField", "1\r\n\r\n2", {{'i', "1", 1}, {'i', "0", 2}, {'i', "2", 3}}},
    {"TextKeepsTrailingBlanksNotLeading",
     "   (VIADOTTO)(SETTA   )   ,x\r\n",
     {{'t', "(VIADOTTO)(SETTA   )   ", 1}, {'t', "x", 1}}},
    {"TextKeepsInnerBlanks", "sfondo uno,    0", {{'t', "sfondo uno", 1}, {'i', "0", 1}}},
    {"EmptyTextField", "a,,b", {{'t', "a", 1}, {'t', "", 1}, {'t', "b", 1}}},
    {"HyphenIsTextInsideAField", "MONZUNO-VADO\r\n", {{'t', "MONZUNO-VADO", 1}}},
    {"CrLfLfCrLineEnds", "a\r\nb\nc\rd", {{'t', "a", 1}, {'t', "b", 2}, {'t', "c", 3}, {'t', "d", 4}}},
    {"QuotedFieldKeepsCommasAndLineEnds", "\"a, b\r\nc\",next\r\n", {{'t', "a, b\r\nc", 1}, {'t', "next", 2}}},
    {"QuotedFieldLoneCrCountsALine", "\"a\rb\nc\",d", {{'t', "a\rb\nc", 1}, {'t', "d", 3}}},
    {"QuotedFieldAfterBlanks", "  \" x \",y", {{'t', " x ", 1}, {'t', "y", 1}}},
    {"AfterClosingQuoteDropped",
     "\"ab\" tail, more,x\r\ny",
     {{'t', "ab", 1}, {'t', "more", 1}, {'t', "x", 1}, {'t', "y", 2}}},
    {"UnclosedQuoteRunsToTheEnd", "\"ab,c\r\nd", {{'t', "ab,c\r\nd", 1}}},
    {"QuotedNumbers", "\" 42 \",\"-5\"\r\n\"+7\",\"\"", {{'i', "42", 1}, {'h', "-5", 1}, {'b', "7", 2}, {'i', "0", 2}}},
    {"FieldLimits32", "2147483647,-2147483648", {{'i', "2147483647", 1}, {'i', "-2147483648", 1}}},
    {"FieldLimits16", "32767 -32768", {{'h', "32767", 1}, {'h', "-32768", 1}}},
    {"FieldLimits8", "255\r\n0", {{'b', "255", 1}, {'b', "0", 2}}},
    {"LeadingZerosAndPlusSign", "+0007,-0", {{'i', "7", 1}, {'i', "0", 1}}},
    {"BlanksBeforeTheLastEmptyField", "100,   ", {{'i', "100", 1}, {'i', "0", 1}}},
    {"ClockNumbersSeparatedByBlanks",
     "orologio,    19              9             40 \r\n[fine]",
     {{'t', "orologio", 1}, {'h', "19", 1}, {'h', "9", 1}, {'h', "40", 1}, {'t', "[fine]", 2}}},
};

// Carries no state of its own; it only gives the parameterized test its ReadCase through
// GetParam().
class FieldReaderReads : public ::testing::TestWithParam<ReadCase> {};

// Every read gives its value and line, and the whole input is consumed.
TEST_P(FieldReaderReads, ValuesLinesAndEnd) {
  const ReadCase& c = GetParam();
  FieldReader in(c.input);
  // Reads run in table order on one reader, so each read starts where the one before it stopped.
  for (std::size_t i = 0; i < c.reads.size(); ++i) {
    const Read& read = c.reads[i];
    // Failures name the read by its 1-based position, e.g. "read 3" for the third entry of the
    // case.
    SCOPED_TRACE("read " + std::to_string(i + 1));
    // A fatal check, so a reader that runs out early stops this case instead of piling up one
    // failure per remaining read.
    ASSERT_FALSE(in.at_end());
    EXPECT_EQ(read_one(in, read.kind), read.value);
    EXPECT_EQ(in.field_line(), read.line);
  }
  // After the last listed read nothing may be left, so a case must list every field, including a
  // trailing empty one such as the one after "100,   ".
  EXPECT_TRUE(in.at_end());
}

// The generator names each instance after its label, e.g.
// FieldReader/FieldReaderReads.ValuesLinesAndEnd/EmptyTextField.
INSTANTIATE_TEST_SUITE_P(FieldReader, FieldReaderReads, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.label); });

// `reads`: the kinds read in order; every read but the last succeeds, the last
// is a run-time failure reported on `line`.
struct FailCase {
  const char* label;
  std::string input;
  // Kind letters in reading order; every entry in the table holds at least one letter, so
  // reads.back() below always has an element.
  const char* reads;
  int line;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.label; }

const FailCase kFailCases[] = {
    {"LettersAfterDigits", "12abc,1", "i", 1},
    {"Letters", "abc", "i", 1},
    {"LettersInNarrowField", "x1", "h", 1},
    {"LoneMinus", "-,5", "i", 1},
    {"LonePlusAtLineEnd", "+\r\n5", "b", 1},
    {"DecimalPoint", "1.5", "i", 1},
    {"BlankBetweenSignAndDigits", "- 5", "i", 1},
    {"DigitsThenLettersAfterBlank", "1 2x", "ii", 1},
    {"VerticalTabIsNotABlank", "12\v,3", "i", 1},
    {"QuotedLetters", "\"12x\"", "i", 1},
    {"QuotedLoneSign", "\"-\"", "h", 1},
    {"Above32Bit", "2147483648", "i", 1},
    {"Below32Bit", "-2147483649", "i", 1},
    {"FarAbove32Bit", "99999999999999999999999999", "i", 1},
    {"Above16Bit", "32768", "h", 1},
    {"Below16Bit", "-32769", "h", 1},
    {"Above8Bit", "256", "b", 1},
    {"Below8Bit", "-1", "b", 1},
    {"QuotedAbove8Bit", "\"300\"", "b", 1},
    {"ValueWantedAfterLastComma", "100,", "ii", 1},
    {"TextWantedAfterLastLineEnd", "a\r\n", "tt", 2},
    {"EmptyFileNumber", "", "i", 1},
    {"EmptyFileText", "", "t", 1},
    {"FailureOnThirdLine", "1\r\n2\nx", "iii", 3},
};

class FieldReaderFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(FieldReaderFails, IsARunTimeFailureOnItsLine) {
  const FailCase& c = GetParam();
  FieldReader in(c.input);
  // Copied into a std::string so that size() and back() are available for the loop and the last
  // read.
  const std::string reads = c.reads;
  // The test i + 1 < size never subtracts from an unsigned size, so every read but the last runs,
  // and each of these must not throw.
  for (std::size_t i = 0; i + 1 < reads.size(); ++i) ASSERT_NO_THROW(read_one(in, reads[i]));
  try {
    // The last read must throw; FAIL() returns from the test if it does not. Only ReadFailure is
    // caught, so any other exception escapes and GoogleTest reports it as unexpected.
    read_one(in, reads.back());
    FAIL() << "no failure";
  } catch (const ReadFailure& failure) {
    EXPECT_EQ(failure.line(), c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(FieldReader, FieldReaderFails, ::testing::ValuesIn(kFailCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A file ending right after a comma has no more fields; one ending in blanks
// still has an empty one.
TEST(FieldReader, AtEndOnlyAtTheVeryEndOfTheBytes) {
  // The comma is consumed together with 100 and nothing follows it, so no field remains and
  // at_end() already holds.
  FieldReader comma("100,");
  EXPECT_EQ(comma.read_int32(), 100);
  EXPECT_TRUE(comma.at_end());

  // The three blanks after the comma still make a field, which reads as 0; only after that read is
  // the reader at its end.
  FieldReader blanks("100,   ");
  EXPECT_EQ(blanks.read_int32(), 100);
  EXPECT_FALSE(blanks.at_end());
  EXPECT_EQ(blanks.read_int32(), 0);
  EXPECT_TRUE(blanks.at_end());

  // A line end after the last field is consumed with it and does not start another field.
  FieldReader line_end("x\r\n");
  EXPECT_EQ(line_end.read_text(), "x");
  EXPECT_TRUE(line_end.at_end());

  FieldReader empty("");
  EXPECT_TRUE(empty.at_end());
}

TEST(FieldReader, FailureSaysWhatWasExpectedAndFound) {
  // read_text takes "pendenza"; read_int32 then meets " 12abc", and the failure's message must
  // quote the text it could not read.
  FieldReader in("pendenza, 12abc, 3");
  in.read_text();
  try {
    in.read_int32();
    FAIL() << "no failure";
  } catch (const ReadFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("12abc"), std::string::npos) << failure.what();
  }
}

// Windows-1252: ASCII capitals, the accented capitals C0 to DE except the
// multiplication sign, and the four capitals in the 80 to 9F row.
TEST(FieldReader, LowerCp1252) {
  // Only capital letters change; brackets, digits, the hyphen and blanks stay as they were.
  EXPECT_EQ(lower_cp1252("[GENERALE] Pendenza 4-Z"), "[generale] pendenza 4-z");
  EXPECT_EQ(lower_cp1252("\xC0\xC8\xC9\xD2\xD9\xDE"), "\xE0\xE8\xE9\xF2\xF9\xFE");
  EXPECT_EQ(lower_cp1252("\x8A\x8C\x8E\x9F"), "\x9A\x9C\x9E\xFF");
  // Unchanged: multiplication sign, sharp s, lower-case letters, digits, punctuation.
  const std::string unchanged = "\xD7\xDF\xE0\xFF\x9A az09[]-_ ,\"";
  EXPECT_EQ(lower_cp1252(unchanged), unchanged);
  // Empty input gives empty output.
  EXPECT_EQ(lower_cp1252(""), "");
}

// ---- Where each field lies --------------------------------------------------

struct SpanCase {
  const char* label;
  std::string input;
  const char* reads;  ///< kinds, as in the tables above
  // One FieldSpan per field read, in reading order; read_one adds a span to the reader's log on
  // every read.
  std::vector<FieldSpan> spans;
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.label; }

// A span is line, first column and the column one past the field's end, columns counted from 1 and
// a tab counting as one. In "segnale,    1050,   1" the text takes columns 1 to 7, giving {1, 1,
// 8}; after the comma at 8 and blanks at 9 to 12, "1050" takes 13 to 16, giving {1, 13, 17}.
const SpanCase kSpanCases[] = {
    {"BlanksBeforeAreNotTheField", "segnale,    1050,   1", "tii", {{1, 1, 8}, {1, 13, 17}, {1, 21, 22}}},
    {"TabCountsOneCharacter", "a,\t12,\t\t3", "tii", {{1, 1, 2}, {1, 4, 6}, {1, 9, 10}}},
    {"TrailingBlanksOfATextAreLeftOut", "  (VIADOTTO)(SETTA   )   ,x", "tt", {{1, 3, 23}, {1, 27, 28}}},
    {"NumberEndedByABlank",
     "orologio,    19              9             40 ",
     "tiii",
     {{1, 1, 9}, {1, 14, 16}, {1, 30, 31}, {1, 44, 46}}},
    {"QuotedFieldWithItsQuotes", "\"BOLOGNA, C.LE\" tail,x", "tt", {{1, 1, 16}, {1, 22, 23}}},
    {"QuotedFieldOverLinesEndsWithItsFirst", "\"ab\r\ncd\",x", "tt", {{1, 1, 4}, {2, 5, 6}}},
    {"CrLfLfAndCrStartNewLines", "a\r\nbb\ncc\rdd", "tttt", {{1, 1, 2}, {2, 1, 3}, {3, 1, 3}, {4, 1, 3}}},
    {"EmptyFieldsHaveNoWidth", "1, ,2", "iii", {{1, 1, 2}, {1, 4, 4}, {1, 5, 6}}},
};

class FieldReaderSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(FieldReaderSpans, EveryFieldReadIsLogged) {
  const SpanCase& c = GetParam();
  FieldReader in(c.input);
  // Walks the C string up to its terminating NUL, reading each kind in turn.
  for (const char* kind = c.reads; *kind != '\0'; ++kind) read_one(in, *kind);
  EXPECT_EQ(in.log(), c.spans);
  // clear_log must leave the log empty, so spans of later reads do not mix with those already
  // taken.
  in.clear_log();
  EXPECT_TRUE(in.log().empty());
}

INSTANTIATE_TEST_SUITE_P(FieldReader, FieldReaderSpans, ::testing::ValuesIn(kSpanCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A failure names the field at fault: the malformed text up to its delimiter,
// the number out of range, or the place where a value was wanted.
TEST(FieldReader, FailureNamesTheColumnsOfTheFieldAtFault) {
  struct Case {
    std::string input;
    const char* reads;
    int line, column, end_column;
  };
  const Case cases[] = {
      {"pendenza,  12abc , 3", "ti", 1, 12, 17},    {"a,\t\"1x\",2", "ti", 1, 4, 8}, {"x\r\n   300", "tb", 2, 4, 7},
      {"velocita, 900\r\nsegnale", "tii", 2, 1, 8}, {"100,", "ii", 1, 5, 5},
  };
  for (const Case& c : cases) {
    FieldReader in(c.input);
    const std::string reads = c.reads;
    // These reads are not wrapped, so if one throws, the exception leaves the loop and the test
    // fails as uncaught.
    for (std::size_t i = 0; i + 1 < reads.size(); ++i) read_one(in, reads[i]);
    try {
      read_one(in, reads.back());
      // ADD_FAILURE rather than FAIL, so the remaining cases still run when one does not fail.
      ADD_FAILURE() << c.input << ": no failure";
    } catch (const ReadFailure& failure) {
      EXPECT_EQ(failure.line(), c.line) << c.input;
      EXPECT_EQ(failure.source().column, c.column) << c.input;
      EXPECT_EQ(failure.source().end_column, c.end_column) << c.input;
    }
  }
}

}  // namespace
}  // namespace sb
