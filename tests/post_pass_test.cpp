// The signalling post-pass on small hand-made tracks, and on the embedded
// scenario: which cells become abbattimento points, which values are capped,
// and which fault codes are recorded where.

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/signalling_post_pass.h"
#include "model/model.h"
#include "tests/test_support.h"

namespace sb {
namespace {

// Runs signalling_post_pass over small tracks seeded with put, and over the embedded scenario,
// then reads back which cells became abbattimento points, their word1, and the recorded fault code
// and position. A slowdown start places up to three approach points behind it; with a speed below
// 110 it also walks forward, laying a point every eight cells up to its end, then an exit point
// before the next signal. A warning gives each signal within 20 cells behind it a point just
// before that signal. Cells are handled in rising order, so earlier points count as occupied
// later, and each fault overwrites the last.
constexpr std::int32_t kSmallU = 60;

/// A track of U + 1 empty cells.
ScenarioModel track_of(std::int32_t upper = kSmallU) {
  ScenarioModel m;
  m.track.assign(static_cast<std::size_t>(upper) + 1, TrackCell{});
  m.track_upper = upper;
  // Keeps the same scale of 50 per cell that the expected fault positions, cell * 50, use.
  m.route_length = upper * 50;
  return m;
}

// Sets only type and word1; every other field keeps whatever the cell already held.
void put(ScenarioModel& m, int cell, std::uint8_t type, std::int16_t word1 = 0) {
  m.cell(cell).type = type;
  m.cell(cell).word1 = word1;
}

/// Cells of type 12 in [from, to].
std::set<int> points(const ScenarioModel& m, int from = 0, int to = -1) {
  // A negative to means up to the last cell.
  if (to < 0) to = m.track_upper;
  std::set<int> found;
  for (int c = from; c <= to; ++c) {
    if (m.cell(c).type == kAbbattimento) found.insert(c);
  }
  return found;
}

// ---- Approach points ---------------------------------------------------------

struct GroupCase {
  int start;
  std::set<int> expected;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << "start " << c.start; }

class ApproachGroups : public ::testing::TestWithParam<GroupCase> {};

TEST_P(ApproachGroups, GroupsDependOnTheStartCell) {
  const GroupCase& c = GetParam();
  ScenarioModel m = track_of();
  put(m, c.start, kSlowdownStart, 120);  // fast: no walk, no exit point
  signalling_post_pass(m);
  // Candidates are 5, 11 and 18 cells before the start, the first of each group of three. Start 21
  // gives 16, 10 and 3; start 20 drops 2; start 7 gets nothing. So a group is tried only when its
  // first candidate is cell 3 or later.
  EXPECT_EQ(points(m), c.expected);
  // kPostPassPointValue is the word1 of every newly placed point; the mountain marker test shows
  // it is 180.
  for (int cell : c.expected) EXPECT_EQ(m.cell(cell).word1, kPostPassPointValue) << cell;
  EXPECT_EQ(m.error_code, 0);
}

INSTANTIATE_TEST_SUITE_P(PostPass, ApproachGroups,
                         ::testing::Values(GroupCase{7, {}}, GroupCase{8, {3}}, GroupCase{13, {8}},
                                           GroupCase{14, {9, 3}}, GroupCase{20, {15, 9}}, GroupCase{21, {16, 10, 3}}),
                         [](const auto& info) { return "start" + std::to_string(info.param.start); });

struct BlockedGroupCase {
  const char* label;
  std::vector<std::pair<int, std::uint8_t>> occupied;  // cell, type
  std::set<int> expected;
  int code;
};

void PrintTo(const BlockedGroupCase& c, std::ostream* os) { *os << c.label; }

class ApproachCandidates : public ::testing::TestWithParam<BlockedGroupCase> {};

// Start at 30: group 1 takes 25, 24, 23; group 2 19, 18, 17; group 3 12, 11, 10.
TEST_P(ApproachCandidates, FirstFreeCandidateOrFaultAtTheStart) {
  const BlockedGroupCase& c = GetParam();
  ScenarioModel m = track_of();
  m.error_position = -7;
  put(m, 30, kSlowdownStart, 120);
  // Existing points get the value 90 so they can be told apart from new points carrying
  // kPostPassPointValue.
  for (auto [cell, type] : c.occupied) put(m, cell, type, type == kAbbattimento ? 90 : 0);
  signalling_post_pass(m);
  std::set<int> placed;
  for (int cell : points(m)) {
    if (m.cell(cell).word1 == kPostPassPointValue) placed.insert(cell);
  }
  EXPECT_EQ(placed, c.expected);
  EXPECT_EQ(m.error_code, c.code);
  // A group whose three candidates are all taken records code 12 at the start's position, 30 * 50
  // = 1500, and the other groups are still placed.
  EXPECT_EQ(m.error_position, c.code == 12 ? 30 * 50 : -7);
  // An existing point is never taken as a candidate and keeps its value.
  for (auto [cell, type] : c.occupied) {
    EXPECT_EQ(m.cell(cell).type, type) << cell;
    if (type == kAbbattimento) {
      EXPECT_EQ(m.cell(cell).word1, 90) << cell;
    }
  }
}

// Any occupied type counts as taken, existing points and kAbbattimentoNoValue included; within a
// group the first free cell in the order 25, 24, 23 wins.
INSTANTIATE_TEST_SUITE_P(
    PostPass, ApproachCandidates,
    ::testing::Values(
        BlockedGroupCase{"all_free", {}, {25, 19, 12}, 0},
        BlockedGroupCase{"first_taken", {{25, kIndicationBoard}}, {24, 19, 12}, 0},
        BlockedGroupCase{"two_taken", {{25, kSignal}, {24, kSpeedBoard}}, {23, 19, 12}, 0},
        BlockedGroupCase{"group1_full", {{25, kIndicationBoard}, {24, kAbbattimento}, {23, kSignal}}, {19, 12}, 12},
        BlockedGroupCase{
            "group2_full_by_points", {{19, kAbbattimento}, {18, kAbbattimento}, {17, kAbbattimento}}, {25, 12}, 12},
        BlockedGroupCase{
            "group3_full", {{12, kStationCell}, {11, kSlowdownEnd}, {10, kAbbattimentoNoValue}}, {25, 19}, 12}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PostPass, MountainMarkerBecomesAPointKeepingItsOtherFields) {
  ScenarioModel m = track_of();
  put(m, 30, kSlowdownStart, 120);
  TrackCell marker;
  marker.type = kMountainMarker;
  marker.word2 = 7;
  marker.signal_time = 3;
  marker.approach_mark = 32;
  marker.mountain_kind = 2;
  marker.speed_limit = 24;
  marker.gradient = 105;
  marker.adhesion = 100;
  m.cell(25) = marker;

  signalling_post_pass(m);

  // Only type and word1 change: the marker's other fields, its approach mark and stretch data
  // included, carry over into the point.
  TrackCell expected = marker;
  expected.type = kAbbattimento;
  expected.word1 = 180;
  EXPECT_EQ(m.cell(25), expected);
  EXPECT_EQ(points(m), (std::set<int>{25, 19, 12}));
}

// ---- Warning look-back -------------------------------------------------------

TEST(PostPass, LookBackHandlesEverySignalInTheWindowNearestFirst) {
  // Signals at 45 and 44. Nearest first: 45 takes 43 (44 is a signal), then
  // 44 finds 43 taken and takes 42. Farthest first would leave only 43.
  ScenarioModel m = track_of();
  put(m, 50, kSlowdownWarning, 30);
  put(m, 45, kSignal);
  put(m, 44, kSignal);
  signalling_post_pass(m);
  EXPECT_EQ(points(m), (std::set<int>{43, 42}));
  EXPECT_EQ(m.error_code, 0);
}

struct WindowCase {
  int warning;
  int signal;
  std::set<int> expected;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << "warning " << c.warning << ", signal " << c.signal; }

class LookBackWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(LookBackWindow, ReachesTwentyCellsBackButNotBelowCellThree) {
  const WindowCase& c = GetParam();
  ScenarioModel m = track_of();
  // The window is the 20 cells below the warning, not going below cell 3; the point goes on the
  // free cell just before the signal.
  put(m, c.warning, kSlowdownWarning, 30);
  put(m, c.signal, kSignal);
  signalling_post_pass(m);
  EXPECT_EQ(points(m), c.expected);
  EXPECT_EQ(m.error_code, 0);
}

// A warning on U - 2 is handled but one on U - 1 is not, so the pass stops two cells short of the
// last; a signal on cell 3 still puts its point on cell 2.
INSTANTIATE_TEST_SUITE_P(PostPass, LookBackWindow,
                         ::testing::Values(WindowCase{50, 49, {48}},  // nearest cell
                                           WindowCase{50, 30, {29}},  // 20 cells back: inside
                                           WindowCase{50, 29, {}},    // 21 cells back: outside
                                           WindowCase{4, 3, {2}},     // signal on cell 3 still counts
                                           WindowCase{3, 2, {}},      // warning on 3 looks at nothing
                                           WindowCase{2, 1, {}},
                                           WindowCase{
                                               kSmallU - 2, kSmallU - 5, {kSmallU - 6}},  // last cell of the pass
                                           WindowCase{kSmallU - 1, kSmallU - 5, {}}),     // beyond the pass
                         [](const auto& info) {
                           return "w" + std::to_string(info.param.warning) + "_s" + std::to_string(info.param.signal);
                         });

TEST(PostPass, SignalUnderTwoWarningsGetsASecondPoint) {
  ScenarioModel m = track_of();
  put(m, 50, kSlowdownWarning, 30);
  put(m, 52, kSlowdownWarning, 30);
  put(m, 45, kSignal);
  signalling_post_pass(m);
  // The second warning at 52 sees signal 45 again; 44 is already a point, so the signal also gets
  // 43.
  EXPECT_EQ(points(m), (std::set<int>{44, 43}));
  EXPECT_EQ(m.cell(44).word1, 180);
  EXPECT_EQ(m.cell(43).word1, 180);
}

TEST(PostPass, ExistingPointBeforeSignalKeepsItsValueWhenTheNextCellIsFree) {
  ScenarioModel m = track_of();
  put(m, 50, kSlowdownWarning, 30);
  put(m, 45, kSignal);
  put(m, 44, kAbbattimento, 200);
  signalling_post_pass(m);
  EXPECT_EQ(points(m), (std::set<int>{44, 43}));
  // An existing point on the cell before the signal counts as occupied, so the free cell after it
  // is used and its 200 is left as it is.
  EXPECT_EQ(m.cell(44).word1, 200);
  EXPECT_EQ(m.cell(43).word1, 180);
}

struct CapCase {
  const char* label;
  std::uint8_t before1_type;  // cell a - 1
  std::int16_t before1_value;
  std::uint8_t before2_type;  // cell a - 2
  std::int16_t before2_value;
  std::int16_t expected1;
  std::int16_t expected2;
  int code;
};

void PrintTo(const CapCase& c, std::ostream* os) { *os << c.label; }

class LookBackCap : public ::testing::TestWithParam<CapCase> {};

// Signal at 45 under a warning at 50, both preceding cells occupied.
TEST_P(LookBackCap, CapsAnExistingPointTo180OrRecordsCode11) {
  const CapCase& c = GetParam();
  ScenarioModel m = track_of();
  m.error_position = -7;
  put(m, 50, kSlowdownWarning, 30);
  put(m, 45, kSignal);
  put(m, 44, c.before1_type, c.before1_value);
  put(m, 43, c.before2_type, c.before2_value);
  signalling_post_pass(m);
  EXPECT_EQ(m.cell(44).type, c.before1_type);
  EXPECT_EQ(m.cell(43).type, c.before2_type);
  // With both cells occupied, the nearer kAbbattimento point is lowered to 180 if it is higher; a
  // point on a - 2 is lowered only when a - 1 is not one. A kAbbattimentoNoValue cell is not a
  // point for this, and with no point at all, code 11 is recorded at the signal's position.
  EXPECT_EQ(m.cell(44).word1, c.expected1);
  EXPECT_EQ(m.cell(43).word1, c.expected2);
  EXPECT_EQ(m.error_code, c.code);
  EXPECT_EQ(m.error_position, c.code == 11 ? 45 * 50 : -7);
  // No point is ever placed below the two checked cells.
  EXPECT_EQ(points(m, 0, 42), (std::set<int>{}));
}

INSTANTIATE_TEST_SUITE_P(
    PostPass, LookBackCap,
    ::testing::Values(CapCase{"near_200", kAbbattimento, 200, kIndicationBoard, 0, 180, 0, 0},
                      CapCase{"near_120", kAbbattimento, 120, kIndicationBoard, 0, 120, 0, 0},
                      CapCase{"near_180", kAbbattimento, 180, kSpeedBoard, 0, 180, 0, 0},
                      CapCase{"far_200", kIndicationBoard, 0, kAbbattimento, 200, 0, 180, 0},
                      CapCase{"both_points_near_first", kAbbattimento, 300, kAbbattimento, 250, 180, 250, 0},
                      CapCase{"no_value_point_is_only_occupied", kAbbattimentoNoValue, 0, kSpeedBoard, 0, 0, 0, 11},
                      CapCase{"both_occupied", kIndicationBoard, 0, kSpeedBoard, 0, 0, 0, 11}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Repeat walk -------------------------------------------------------------

struct WalkCase {
  const char* label;
  std::int16_t speed;
  int end;  // slowdown end cell
  std::vector<std::pair<int, std::uint8_t>> occupied;
  int exit_signal;         // 0: none
  std::set<int> expected;  // points after the start cell
  int code;
  int position;  // cell of the recorded fault
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.label; }

class RepeatWalk : public ::testing::TestWithParam<WalkCase> {};

// Start at 20: the approach points (15, 9) lie before it and are not counted.
TEST_P(RepeatWalk, PointsEveryEightCellsFromTheLastOne) {
  const WalkCase& c = GetParam();
  ScenarioModel m = track_of();
  m.error_position = -7;
  // Speed is word1 of both start and end, and the walk runs only below 110.
  put(m, 20, kSlowdownStart, c.speed);
  put(m, c.end, kSlowdownEnd, c.speed);
  for (auto [cell, type] : c.occupied) put(m, cell, type);
  if (c.exit_signal) put(m, c.exit_signal, kSignal);
  signalling_post_pass(m);
  // Starting from 21 leaves out the start's own approach points on 15 and 9, which are checked
  // separately.
  EXPECT_EQ(points(m, 21), c.expected);
  for (int cell : c.expected) EXPECT_EQ(m.cell(cell).word1, 180) << cell;
  EXPECT_EQ(points(m, 0, 19), (std::set<int>{15, 9}));
  EXPECT_EQ(m.error_code, c.code);
  EXPECT_EQ(m.error_position, c.code ? c.position * 50 : -7);
}

// Each step goes eight cells from the last point placed. If a step lands on an occupied cell, the
// end included, it tries one cell back, then one forward; if all three are taken it records code
// 13 there and the walk stops. The walk ends when the next step passes the end, and speeds from
// 110 up skip both the walk and the exit point.
INSTANTIATE_TEST_SUITE_P(
    PostPass, RepeatWalk,
    ::testing::Values(WalkCase{"speed_109", 109, 40, {}, 41, {28, 36, 39}, 0, 0},
                      WalkCase{"speed_110_no_walk_no_exit", 110, 40, {}, 41, {}, 0, 0},
                      WalkCase{"negative_speed_walks", -1, 40, {}, 0, {28, 36}, 0, 0},
                      WalkCase{"end_eight_after_start", 30, 28, {}, 0, {27}, 0, 0},
                      WalkCase{"end_seven_after_start", 30, 27, {}, 0, {}, 0, 0},
                      WalkCase{"short_slowdown_still_exits", 30, 27, {}, 28, {26}, 0, 0},
                      WalkCase{"end_between_points", 30, 31, {}, 0, {28}, 0, 0},
                      WalkCase{"eighth_step_on_the_end_goes_past_it", 30, 28, {{27, kIndicationBoard}}, 0, {29}, 0, 0},
                      WalkCase{"eighth_step_on_the_end_all_taken",
                               30,
                               28,
                               {{27, kIndicationBoard}, {29, kIndicationBoard}},
                               0,
                               {},
                               13,
                               28},
                      WalkCase{"one_back", 30, 40, {{28, kIndicationBoard}}, 0, {27, 35}, 0, 0},
                      WalkCase{"one_forward", 30, 40, {{28, kSignal}, {27, kSpeedBoard}}, 0, {29, 37}, 0, 0},
                      WalkCase{"mountain_marker_is_free", 30, 30, {{28, kMountainMarker}}, 0, {28}, 0, 0},
                      WalkCase{"blocked_then_no_more_points",
                               30,
                               50,
                               {{27, kIndicationBoard}, {28, kIndicationBoard}, {29, kIndicationBoard}},
                               0,
                               {},
                               13,
                               28},
                      WalkCase{"blocked_walk_still_exits",
                               30,
                               50,
                               {{27, kIndicationBoard}, {28, kIndicationBoard}, {29, kIndicationBoard}},
                               55,
                               {54},
                               13,
                               28}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PostPass, WalkShiftedForwardTwiceKeepsItsSpacing) {
  ScenarioModel m = track_of();
  const int i = 20;
  put(m, i, kSlowdownStart, 30);
  put(m, i + 32, kSlowdownEnd, 30);
  // Taken cells on i + 8 and i + 7 push the first point forward to i + 9, and later steps count
  // from there.
  put(m, i + 8, kIndicationBoard);
  put(m, i + 7, kIndicationBoard);
  put(m, i + 16, kIndicationBoard);
  put(m, i + 17, kIndicationBoard);
  signalling_post_pass(m);
  // i + 9, then i + 17 is taken and i + 16 too, so i + 18; then i + 26.
  EXPECT_EQ(points(m, i + 1), (std::set<int>{i + 9, i + 18, i + 26}));
  EXPECT_EQ(m.error_code, 0);
}

TEST(PostPass, WalkShiftedForwardPlacesNextPointOnIPlus17) {
  ScenarioModel m = track_of();
  const int i = 20;
  put(m, i, kSlowdownStart, 30);
  put(m, i + 20, kSlowdownEnd, 30);
  put(m, i + 8, kIndicationBoard);
  put(m, i + 7, kIndicationBoard);
  signalling_post_pass(m);
  // With the end on i + 20, i + 17 is placed and the next step, i + 25, passes the end.
  EXPECT_EQ(points(m, i + 1), (std::set<int>{i + 9, i + 17}));
}

TEST(PostPass, PointsOfEarlierCellsAreOccupiedForLaterRules) {
  // The first slowdown leaves points on 15 and 28; the second one's groups
  // then fall back to 27 and 14.
  ScenarioModel m = track_of();
  put(m, 20, kSlowdownStart, 30);
  put(m, 30, kSlowdownEnd, 30);
  put(m, 33, kSlowdownStart, 120);
  signalling_post_pass(m);
  // Start 20 gives 15 and 9, and its walk gives 28; start 33 then gets 27 (28 taken), 22, and 14
  // (15 taken).
  EXPECT_EQ(points(m), (std::set<int>{9, 15, 28, 27, 22, 14}));
  EXPECT_EQ(m.error_code, 0);
}

// ---- Exit point --------------------------------------------------------------

struct ExitCase {
  const char* label;
  std::vector<int> signals;   // offsets from the slowdown end
  std::vector<int> occupied;  // offsets from the slowdown end
  std::set<int> expected;     // offsets from the slowdown end
  int code;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.label; }

class ExitPoint : public ::testing::TestWithParam<ExitCase> {};

// Start at 20, end at 24 (no repeat point), signals after the end.
TEST_P(ExitPoint, JustBeforeTheFirstSignalUpTo12CellsPastTheEnd) {
  const ExitCase& c = GetParam();
  const int end = 24;
  ScenarioModel m = track_of();
  m.error_position = -7;
  put(m, 20, kSlowdownStart, 30);
  put(m, end, kSlowdownEnd, 30);
  // Offsets are from the end; end 24 is only four past start 20, so the walk lays nothing and any
  // point after 21 is the exit point.
  for (int s : c.signals) put(m, end + s, kSignal);
  for (int o : c.occupied) put(m, end + o, kIndicationBoard);
  signalling_post_pass(m);
  std::set<int> expected;
  for (int e : c.expected) expected.insert(end + e);
  EXPECT_EQ(points(m, 21), expected);
  EXPECT_EQ(m.error_code, c.code);
  EXPECT_EQ(m.error_position, c.code ? end * 50 : -7);
}

// Only the first signal from end + 1 to end + 12 is used. Its point goes on the cell before it, or
// the one before that; if both are taken, code 13 is recorded at the end's position. A signal
// right after the end finds the end cell taken and uses end - 1.
INSTANTIATE_TEST_SUITE_P(PostPass, ExitPoint,
                         ::testing::Values(ExitCase{"signal_right_after_end", {1}, {}, {-1}, 0},
                                           ExitCase{"signal_two_after_end", {2}, {}, {1}, 0},
                                           ExitCase{"signal_on_end_plus_12", {12}, {}, {11}, 0},
                                           ExitCase{"signal_on_end_plus_13", {13}, {}, {}, 0},
                                           ExitCase{"only_the_first_signal", {3, 5}, {}, {2}, 0},
                                           ExitCase{"cell_before_taken", {4}, {3}, {2}, 0},
                                           ExitCase{"both_taken", {4}, {3, 2}, {}, 13},
                                           ExitCase{"end_and_last_cell_taken", {1}, {-1}, {}, 13}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- The end of the track ----------------------------------------------------

TEST(PostPass, WalkWithoutEndStopsAtTheLastCell) {
  ScenarioModel m = track_of();
  const std::size_t cells = m.track.size();
  put(m, 50, kSlowdownStart, 30);
  signalling_post_pass(m);
  // 50 + 8 = 58; the next step, 66, is past the last cell 60, which records code 13 at U * 50
  // without growing the track.
  EXPECT_EQ(points(m, 51), (std::set<int>{58}));
  EXPECT_EQ(m.error_code, 13);
  EXPECT_EQ(m.error_position, kSmallU * 50);
  EXPECT_EQ(m.track.size(), cells);
}

TEST(PostPass, BlockedPointOnTheLastCellNeverLooksBeyondIt) {
  // The eighth step lands on U with U and U - 1 taken: U + 1 does not exist.
  ScenarioModel m = track_of();
  put(m, kSmallU - 16, kSlowdownStart, 30);
  put(m, kSmallU, kIndicationBoard);
  put(m, kSmallU - 1, kIndicationBoard);
  signalling_post_pass(m);
  // 44 + 8 = 52; then 60 = U is taken, U - 1 is taken too, and the forward try would be 61, off
  // the track, so the walk stops with code 13 at 60 * 50.
  EXPECT_EQ(points(m, kSmallU - 15), (std::set<int>{kSmallU - 8}));
  EXPECT_EQ(m.error_code, 13);
  EXPECT_EQ(m.error_position, kSmallU * 50);
  EXPECT_EQ(m.track.size(), static_cast<std::size_t>(kSmallU) + 1);
}

TEST(PostPass, ExitSearchAfterAWalkStoppedAtTheEndLooksAtTheLastCell) {
  ScenarioModel m = track_of();
  put(m, 50, kSlowdownStart, 30);
  put(m, kSmallU, kSignal);
  signalling_post_pass(m);
  // The exit search still runs after the walk's fault: the signal on U gets its point on U - 1,
  // and code 13 stays.
  EXPECT_EQ(points(m, 51), (std::set<int>{58, kSmallU - 1}));
  EXPECT_EQ(m.error_code, 13);
  EXPECT_EQ(m.error_position, kSmallU * 50);
}

TEST(PostPass, AWalkMeetsAnEndOnTheLastCellWithoutAFault) {
  // The walk reaches cell U and finds the slowdown end there: it has not left
  // the track, so nothing is recorded. Ends one and two cells before U too.
  for (const int end : {kSmallU, kSmallU - 1, kSmallU - 2}) {
    SCOPED_TRACE("end on cell " + std::to_string(end));
    ScenarioModel m = track_of();
    const int start = end - 20;
    put(m, start, kSlowdownStart, 30);
    put(m, end, kSlowdownEnd, 30);
    signalling_post_pass(m);
    EXPECT_EQ(m.error_code, 0);
    // error_position stays at its default 0, so no fault was recorded at all.
    EXPECT_EQ(m.error_position, 0);
    EXPECT_EQ(points(m, start + 1), (std::set<int>{start + 8, start + 16}));
  }
}

TEST(PostPass, AFastSlowdownEndingOnTheLastCellGetsNoWalk) {
  ScenarioModel m = track_of();
  put(m, kSmallU - 20, kSlowdownStart, 110);
  put(m, kSmallU, kSlowdownEnd, 110);
  put(m, kSmallU - 1, kSignal);
  signalling_post_pass(m);
  EXPECT_EQ(m.error_code, 0);
  // Speed 110 skips both the walk and the exit point, so the signal on U - 1 gets nothing; the
  // approach points lie below U - 19.
  EXPECT_TRUE(points(m, kSmallU - 19).empty());
}

TEST(PostPass, LastRecordedCodeWins) {
  ScenarioModel m = track_of();
  // Code 12 at the start in cell 30, then code 11 for the signal at 52.
  put(m, 30, kSlowdownStart, 120);
  for (int c : {25, 24, 23}) put(m, c, kIndicationBoard);
  put(m, 56, kSlowdownWarning, 30);
  put(m, 52, kSignal);
  put(m, 51, kIndicationBoard);
  put(m, 50, kIndicationBoard);
  signalling_post_pass(m);
  // The start at 30 is handled first and records 12 at 1500; the warning at 56, later in cell
  // order, replaces it with 11 at 2600.
  EXPECT_EQ(m.error_code, 11);
  EXPECT_EQ(m.error_position, 52 * 50);
}

// ---- The embedded scenario ---------------------------------------------------

TEST(PostPass, EmbeddedScenarioGetsExactlySixPoints) {
  const std::string line = test::embedded_line_text();
  const std::string train = test::embedded_train_text();
  const auto parsed = test::parse(line.c_str(), train.c_str());
  ASSERT_TRUE(parsed.model.has_track());
  // Parsing alone lays no points; only the compiled model has them.
  EXPECT_EQ(points(parsed.model), (std::set<int>{}));

  const auto compiled = test::compile(line.c_str(), train.c_str());
  ASSERT_TRUE(compiled.model.has_track());
  EXPECT_EQ(compiled.model.error_code, 0);
  // 1381 comes from the warning on 1394 looking back to signal 1382. 1413, 1405 and 1400 come from
  // start 1418's groups, the second passing over signal 1407 and board 1406. 1426 and 1434 come
  // from the walk to the end on 1438.
  const std::set<int> expected = {1381, 1413, 1405, 1400, 1426, 1434};
  EXPECT_EQ(points(compiled.model), expected);
  for (int c : expected) EXPECT_EQ(compiled.model.cell(c).word1, 180) << c;
  // The cells the points avoided.
  EXPECT_EQ(compiled.model.cell(1382).type, kSignal);
  EXPECT_EQ(compiled.model.cell(1407).type, kSignal);
  EXPECT_EQ(compiled.model.cell(1406).type, kIndicationBoard);
  EXPECT_EQ(compiled.model.cell(1418).type, kSlowdownStart);
  EXPECT_EQ(compiled.model.cell(1438).type, kSlowdownEnd);
  // Apart from the stamps in cell 1, nothing else changed.
  for (int c = 0; c <= compiled.model.track_upper; ++c) {
    if (c == 1 || expected.count(c)) continue;
    EXPECT_EQ(compiled.model.cell(c), parsed.model.cell(c)) << "cell " << c;
  }
}

}  // namespace
}  // namespace sb
