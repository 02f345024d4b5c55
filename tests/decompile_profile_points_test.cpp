// Profile points from stored fields: replaying the fill with the points gives
// the fields back, with the closing fill or without it (a stopped parse), and
// one point per change of value where the fields allow it.

#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "decompiler/profile_points.h"

namespace sb {
namespace {

using decompiler::FieldPoint;
using decompiler::profile_points;
using decompiler::replay_profile;
using Fields = std::vector<std::uint8_t>;

constexpr std::size_t kCells = 20;  // U = 19: the closing fill reaches cell 16

/// Fields of kCells cells: `runs` of (first cell, value), zero after `end`.
Fields fields_of(std::initializer_list<std::pair<std::size_t, std::uint8_t>> runs, std::size_t end) {
  Fields f(kCells, 0);
  std::uint8_t value = 0;
  auto run = runs.begin();
  for (std::size_t c = 0; c < end; ++c) {
    if (run != runs.end() && run->first == c) value = (run++)->second;
    f[c] = value;
  }
  return f;
}

struct ProfileCase {
  const char* name;
  Fields fields;
  bool closed;
  std::size_t points;  ///< the number of points expected
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

const ProfileCase kProfileCases[] = {
    {"one_value", fields_of({{0, 100}}, 17), true, 1},
    {"changes", fields_of({{0, 100}, {5, 102}, {9, 97}}, 17), true, 3},
    {"change_on_the_last_closed_cell", fields_of({{0, 100}, {16, 90}}, 17), true, 2},
    {"zeros_at_the_end_are_written_zeros", fields_of({{0, 100}, {12, 0}}, 17), true, 2},
    {"cells_written_beyond_the_closing_end", fields_of({{0, 100}, {15, 7}, {17, 8}, {18, 9}}, 19), true, 4},
    {"stopped_part_way", fields_of({{0, 30}, {4, 40}}, 8), false, 3},
    {"stopped_before_any_cell", Fields(kCells, 0), false, 0},
    {"stopped_with_the_last_cells_written", fields_of({{0, 30}, {18, 40}}, 20), false, 5},
};

class ProfilePoints : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfilePoints, ReplayGivesTheFieldsBack) {
  const ProfileCase& c = GetParam();
  const std::vector<FieldPoint> points = profile_points(c.fields, c.closed);
  EXPECT_EQ(replay_profile(points, c.fields.size(), c.closed, 0), c.fields);
  EXPECT_EQ(points.size(), c.points);
  for (const FieldPoint& p : points) EXPECT_LE(p.cell, static_cast<std::int64_t>(kCells) - 3) << "beyond U - 2";
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfilePoints, ::testing::ValuesIn(kProfileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every pattern of two values over the cells, closed and not.
TEST(ProfilePoints, EveryPatternOfTwoValuesRoundTrips) {
  for (std::uint32_t bits = 0; bits < (1u << 12); ++bits) {
    Fields f(14, 0);
    for (std::size_t c = 0; c < 12; ++c) f[c] = (bits >> c) & 1 ? 5 : 6;
    const Fields open = f;
    EXPECT_EQ(replay_profile(profile_points(open, false), f.size(), false, 0), open) << bits;
    Fields closed = f;
    for (std::size_t c = 11; c < 14; ++c) closed[c] = 0;  // U = 13: the closing fill ends at cell 10
    EXPECT_EQ(replay_profile(profile_points(closed, true), f.size(), true, 0), closed) << bits;
  }
}

}  // namespace
}  // namespace sb
