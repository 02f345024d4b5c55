// Round trips of small scenarios, one table per kind of element, for the
// cases the files tell only in part: progressives the compiler ordered,
// curves and mountain spans that meet or overlap, markers hidden by objects,
// objects a station cell replaced, texts that need quotes.

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/decompile_support.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using test::kTestId;

struct ElementCase {
  const char* name;
  std::string line_body;  ///< after the general section of a 10000 m line
  std::string train;      ///< train lines after the profiles
  const char* keyword;    ///< lines to count in the decompiled texts
  int lines;              ///< how many; -1 to skip
  std::string general = "";
};

void PrintTo(const ElementCase& c, std::ostream* os) { *os << c.name; }

std::string line_text(const ElementCase& c) {
  return "[generale]\r\nlunghezza percorso, 10000\r\n" + c.general + "[corpo]\r\n" + c.line_body + "[fine]\r\n";
}
std::string train_text(const ElementCase& c) {
  return "[generale]\r\naderenza, 0, 90\r\nvelocita, 0, 100\r\n" + c.train + "[fine]\r\n";
}

int count_lines(const std::string& text, const std::string& keyword) {
  std::istringstream in(text);
  int n = 0;
  for (std::string l; std::getline(in, l);) n += l.rfind(keyword, 0) == 0;
  return n;
}

using test::kStationAt3000;

const ElementCase kElementCases[] = {
    // Progressives: the compiler orders the triples and adds 100 where the third value is 1.
    {"progressives_by_first_values", "", "", "progressiva", 3,
     "progressiva chilometrica uno, 500, 50, 1\r\nprogressiva chilometrica due, 100, 0, 0\r\n"
     "progressiva chilometrica tre, 300, 150, 1\r\n"},
    {"progressives_by_second_values", "", "", "progressiva", 3,
     "progressiva chilometrica uno, 0, 50, 0\r\nprogressiva chilometrica due, 0, 100, 1\r\n"},
    {"progressives_with_a_tie_cleared", "", "", "progressiva", 3,
     "progressiva chilometrica uno, 500, 50, 1\r\nprogressiva chilometrica due, 500, 0, 0\r\n"},
    // Curves: a run of one class and side is one line, whatever lines drew it.
    {"curves_of_one_kind_that_meet", "curvad2, 1000, 300\r\ncurvad2, 1300, 200\r\ncurvas2, 1500, 100\r\n", "", "curva",
     2},
    {"curve_starting_inside_the_previous_one", "curvad2, 1000, 300\r\ncurvas5, 1100, 400\r\n", "", "curva", 2},
    {"curve_reaching_the_end_of_the_route", "curvas6, 16900, 100\r\n", "", "curva", 1},
    // The second run begins at 16931, after the last start a line may have (16900): its line starts there.
    {"curve_run_beginning_after_the_last_start", "curvad2, 16850, 80\r\ncurvas5, 16900, 100\r\n", "", "curva", 2},
    // Mountain spans.
    {"span_closer_than_150_m_becomes_kind_3", "montagna, 1000, 2000, 12\r\nmontagna, 2100, 3000, 11\r\n", "",
     "montagna", 2},
    // The line before the kind 2 span ends far before it: the texts need a span
    // that covers no cell in between.
    {"spans_of_two_kinds_that_meet", "montagna, 1000, 2000, 1\r\nmontagna, 0, 200, 1\r\nmontagna, 2000, 3000, 2\r\n",
     "", "montagna", 4},
    // The later span keeps the earlier one's markers on its cells, out of its own phase.
    {"span_overlapping_an_earlier_span_with_markers", "montagna, 1000, 3000, 12\r\nmontagna, 2500, 4000, 11\r\n", "",
     "montagna", 5},
    // Cells 339 and 340 keep kind 2, but no span may start after cell 338.
    {"run_beginning_after_the_last_start_cell", "montagna, 16850, 17050, 2\r\nmontagna, 16600, 16950, 13\r\n", "",
     "montagna", 2},
    {"markers_under_boards_signals_and_points",
     "montagna, 1000, 5000, 12\r\nindicatori_vmax, 1100, 100, 100, 100, 0, , , , 0\r\n",
     "segnale, 1300, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\nabbattimento, 1500, 200\r\nrallentamento, 4000, 30, 400, 0, 0, "
     "0\r\n",
     "montagna", 1},
    // Objects a station cell replaced (the station at 3000 has its cell at 63).
    {"speed_board_under_a_station", "indicatori_vmax, 3100, 100, 110, 120, 2, 50, 60, 70, 1\r\n", kStationAt3000,
     "indicatori_vmax", 1},
    {"indication_board_under_a_station", "cartello_indicatore, 3100, (PONTE)\r\ncartello_indicatore, 5000, (FIUME)\r\n",
     kStationAt3000, "cartello_indicatore", 2},
    {"signal_under_a_station", "", "segnale, 3100, 2, 4, 1, 3, 0, 1, 1, 0, 0, 215\r\n" + kStationAt3000, "segnale", 1},
    {"slowdown_start_under_a_station", "",
     "rallentamento, 1000, 40, 600, 3, 0, 2\r\nstazione, 850, 12, 500, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, P\r\n",
     "rallentamento", 1},
    {"slowdown_warning_under_a_station", "",
     "rallentamento, 4250, 40, 600, 3, 0, 2\r\nstazione, 3000, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, P\r\n",
     "rallentamento", 1},
    // Cell 339, the last a signal may take, under the cell of a station ending at 17000 m.
    {"signal_under_a_station_in_the_last_signal_cell", "",
     "segnale, 16900, 2, 4, 1, 3, 0, 1, 1, 0, 0, 215\r\n"
     "stazione, 16200, 12, 1600, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, P\r\n",
     "segnale", 1},
    {"signal_marks_replaced_by_a_later_station", "", "segnale, 3300, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\n" + kStationAt3000,
     "segnale", 1},
    // Slowdowns.
    {"slowdown_with_approach_cells_and_d_v", "", "rallentamento, 4000, 30, 400, 7, 1, 99\r\n", "rallentamento", 1},
    {"slowdown_at_a_position_ending_in_25", "", "rallentamento, 3925, 30, 400, 0, 1, 0\r\n", "rallentamento", 1},
    {"slowdown_just_above_1500", "", "rallentamento, 1510, 30, 400, 0, 1, 0\r\n", "rallentamento", 1},
    {"slowdown_of_length_0", "", "rallentamento, 5000, 120, 0, 0, 0, 0\r\n", "rallentamento", 1},
    // Abbattimento points: the description's beside the compiler's.
    {"point_where_the_repeat_walk_would_put_one", "",
     "abbattimento, 4450, 180\r\nrallentamento, 4000, 50, 1000, 0, 0, 0\r\n", "abbattimento", 1},
    {"point_capped_by_the_look_back", "",
     "segnale, 2000, 1, 4, 1, 0, 0, 1, 1, 0, 0, 0\r\nabbattimento, 2000, 250\r\nsegnale, 1900, 1, 4, 1, 0, 0, 1, 1, 0, "
     "0, 0\r\nrallentamento, 3000, 120, 500, 0, 0, 0\r\n",
     "abbattimento", -1},
    {"points_with_and_without_value", "", "abbattimento, 6000, -3\r\nabbattimento, 7000, 70000\r\n", "abbattimento", 2},
    // Texts.
    {"texts_that_need_quotes",
     "cartello_indicatore, 5000, \"(PONTE, RENO)\"\r\ncartello_indicatore, 6000, \"  RIENTRATO\"\r\n",
     "stazione, 3000, 12, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, \"BOLOGNA, C.LE\"\r\n"
     "stazione, 5000, 25, 400, 0, 0, 0, 1, 1, 0, 4, 1, 1, 0, 8, 0, 0, VERNIO  \r\n",
     "stazione", 2},
};

class DecompileElements : public ::testing::TestWithParam<ElementCase> {};

TEST_P(DecompileElements, RoundTripsWithTheExpectedLines) {
  const ElementCase& c = GetParam();
  const auto files = test::compile_files(line_text(c), train_text(c), kTestId);
  ASSERT_TRUE(files.has_value());
  ASSERT_EQ(files->error_code, 0) << "the fixture should compile without a fault";
  const Decompilation d = test::decompile(*files, kTestId);
  ASSERT_EQ(test::round_trip_fault(*files, d, kTestId), "");
  const auto again = test::compile_files(d.scenario->line_description, d.scenario->train_description, kTestId);
  EXPECT_EQ(again->error_code, 0);
  if (c.lines >= 0) {
    EXPECT_EQ(count_lines(d.scenario->line_description + d.scenario->train_description, c.keyword), c.lines);
  }
}

INSTANTIATE_TEST_SUITE_P(Elements, DecompileElements, ::testing::ValuesIn(kElementCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An identity may hold what the preamble must not: quotes, brackets, commas.
// The names are shown in the comments of the preambles, where a quote would
// open a field that runs on into the lines after it: each becomes "_".
TEST(DecompileIdentity, NamesThatLookLikeSyntaxStayOutOfThePreamblesReach) {
  const struct {
    ScenarioIdentity id;
    const char* shown;  ///< the profile's name as a preamble gives it
  } cases[] = {{{"a[GENERALE]\"b", "7,\"["}, "a_GENERALE__b_7___.sim"}, {{"Linea", "7\""}, "Linea_7_.sim"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const auto files = test::compile_files("[generale]\r\nlunghezza percorso, 1000\r\n[fine]\r\n",
                                           "[generale]\r\nvelocita, 0, 80\r\n[fine]\r\n", c.id);
    ASSERT_TRUE(files.has_value());
    const Decompilation d = test::decompile(*files, c.id);
    ASSERT_EQ(test::round_trip_fault(*files, d, c.id), "");
    for (const std::string* text : {&d.scenario->line_description, &d.scenario->train_description}) {
      EXPECT_NE(text->find(c.shown), std::string::npos) << *text;
      EXPECT_EQ(text->find('"'), std::string::npos) << *text;
      EXPECT_EQ(text->find("[GENERALE]"), std::string::npos) << *text;
    }
  }
}

}  // namespace
}  // namespace sb
