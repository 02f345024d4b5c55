// A decompiled line whose value the files do not keep says so on the line: a
// comment after its values names the value written and why. Each case compiles
// a small scenario, decompiles it, compiles the texts again to the same bytes
// (the comment is passed over) and reads the line.

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/decompile_support.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using test::kTestId;

struct CanonicalCase {
  const char* name;
  std::string general;    ///< line description lines after the length
  std::string line_body;  ///< line description lines of the body
  std::string train;      ///< train lines after the profiles
  bool in_train;          ///< the line looked for is in the train description
  std::string starts;     ///< how the decompiled line begins
  std::string holding;    ///< and what else it holds
  std::string comment;    ///< what follows its values; empty: no comment
};

void PrintTo(const CanonicalCase& c, std::ostream* os) { *os << c.name; }

const std::string kFirstStation = "stazione, 1000, 12, 800, 0, 0, 0, 1,1,0, 4,1,1, 120, 10, 0, 0, PRIMA\r\n";

const CanonicalCase kCanonicalCases[] = {
    {"first_station_keeps_neither_value_5_nor_6", "", "",
     "stazione, 1000, 12, 500, 3, 7, 1, 1,1,0, 4,1,1, 120, 10, 0, 0, PRIMA\r\n", true, "stazione,    1000, 12,  500,", "",
     "value 5 written 0 and value 6 written 1: neither is kept for the first station"},
    {"short_station_keeps_no_value_5", "", "",
     kFirstStation + "stazione, 3000, 12, 500, 3, 7, 1, 1,1,0, 4,1,1, 120, 10, 5, 0, SECONDA\r\n", true,
     "stazione,    3000, 12,  500,  3, 0, 1,", "", "value 5 written 0: not kept for a length below 600"},
    {"kind_8_keeps_no_value_6", "", "",
     kFirstStation + "stazione, 3000, 8, 600, 3, 7, 1, 1,1,0, 4,1,1, 120, 10, 5, 0, SECONDA\r\n", true,
     "stazione,    3000,  8,  600,  3, 7, 0,", "", "value 6 written 0: not kept for kinds 5 to 8"},
    {"a_station_whose_values_are_kept_has_no_comment", "", "",
     kFirstStation + "stazione, 3000, 12, 800, 3, 7, 1, 1,1,0, 4,1,1, 120, 10, 5, 0, SECONDA\r\n", true,
     "stazione,    3000, 12,  800,  3, 7, 1,", "", ""},
    {"slowdown_near_the_start_lays_no_approach_cells", "", "", "rallentamento, 1000, 30, 500, 0, 4, 0\r\n", true,
     "rallentamento,    1000,", "", "f_ta written 0: a slowdown from 1500 m or less lays no approach cells"},
    {"slowdown_keeps_only_whether_it_has_approach_cells", "", "", "rallentamento, 5000, 30, 500, 0, 4, 0\r\n", true,
     "rallentamento,    5000,", "", "f_ta written 1: only whether approach cells were laid is kept"},
    {"slowdown_without_approach_cells_has_no_comment", "", "", "rallentamento, 5000, 30, 500, 0, 0, 0\r\n", true,
     "rallentamento,    5000,", "", ""},
    {"point_without_value", "", "", "abbattimento, 6000, -3\r\n", true, "abbattimento,    6000,", "",
     "value written 0: a point without one keeps no value"},
    {"point_of_180_may_have_been_lowered", "", "", "abbattimento, 6000, 180\r\n", true, "abbattimento,    6000,", "",
     "value written 180: the signalling pass lowers a higher one to 180"},
    {"point_with_its_value_has_no_comment", "", "", "abbattimento, 6000, 70\r\n", true, "abbattimento,    6000,", "", ""},
    {"span_joined_to_the_one_before_takes_kind_3", "", "montagna, 2000, 3000, 1\r\nmontagna, 3100, 4000, 2\r\n", "",
     false, "montagna,   3100,  4000,  1", "", "tipo written 1: a span within 150 m of the one before takes kind 3 whatever its tipo"},
    {"span_apart_has_no_comment", "", "montagna, 2000, 3000, 1\r\nmontagna, 3500, 4000, 2\r\n", "", false,
     "montagna,   3500,  4000,  2", "", ""},
    // A stored time of 101 is written as 101, not as 357, which stores the same byte.
    {"signal_time_101_is_written_as_101", "", "", "segnale, 6000, 2, 4, 1, 3, 0, 1, 1, 0, 0, 101\r\n", true,
     "segnale,    6000", "1,0,0, 101,", "tempo written 101: 1 to 101 are all kept as 101"},
    {"signal_time_above_101_is_written_as_it_is", "", "", "segnale, 6000, 2, 4, 1, 3, 0, 1, 1, 0, 0, 102\r\n", true,
     "segnale,    6000", "1,0,0, 102", ""},
    // Kind 10 lays no markers: it is written as 10, not as 10 - 256.
    {"span_of_kind_10_keeps_its_kind", "", "montagna, 2000, 3000, 10\r\n", "", false, "montagna,   2000,  3000,  10",
     "", ""},
    {"progressive_keyword_is_chosen", "progressiva chilometrica uno, 5000, 100, 0\r\n", "", "", false,
     "progressiva chilometrica", "5000", "keyword chosen: the compiler orders the three whatever keyword held each"},
};

std::vector<std::string> lines_starting(const std::string& text, const std::string& start, const std::string& holding) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.rfind(start, 0) == 0 && l.find(holding) != std::string::npos) found.push_back(l);
  }
  return found;
}

class DecompileCanonical : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(DecompileCanonical, TheLineSaysWhichValueItChoseAndWhy) {
  const CanonicalCase& c = GetParam();
  const std::string line =
      "[generale]\r\nlunghezza percorso, 10000\r\n" + c.general + "[corpo]\r\n" + c.line_body + "[fine]\r\n";
  const std::string train = "[generale]\r\naderenza, 0, 90\r\nvelocita, 0, 100\r\n" + c.train + "[fine]\r\n";
  const auto files = test::compile_files(line, train, kTestId);
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->error_code, 0) << "the fixture should compile without a fault";
  const Decompilation d = test::decompile(*files, kTestId);
  ASSERT_TRUE(d.ok()) << d.refusal;
  ASSERT_EQ(test::round_trip_fault(*files, d, kTestId), "") << "the comment must be passed over";
  const std::string& text = c.in_train ? d.scenario->train_description : d.scenario->line_description;
  const std::vector<std::string> found = lines_starting(text, c.starts, c.holding);
  ASSERT_EQ(found.size(), 1u) << text;
  const std::size_t comment = found[0].find(", - ");
  if (c.comment.empty()) {
    EXPECT_EQ(comment, std::string::npos) << found[0];
  } else {
    ASSERT_NE(comment, std::string::npos) << found[0];
    EXPECT_EQ(found[0].substr(comment + 4), c.comment);
    EXPECT_EQ(found[0].find(',', comment + 4), std::string::npos) << "a comma would cut the comment into fields";
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, DecompileCanonical, ::testing::ValuesIn(kCanonicalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sb
