// The route plan's values held as the bytes of the line image: every value
// reads back as it was set, the empty points after the last one set are only
// counted, and the bytes are those of the file.

#include <bit>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compiler/route_plan.h"
#include "format/binary_files.h"
#include "model/grid.h"
#include "random_scenario.h"

namespace sb {
namespace {

GridValue whole(double v) { return {ValueKind::kWhole, v}; }
GridValue real(double v) { return {ValueKind::kReal, v}; }

/// The file's bytes for a list of values, spelt out field by field.
std::string encoded(const std::vector<GridValue>& values) {
  std::string out;
  const auto put = [&out](std::uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  };
  for (const GridValue& v : values) {
    put(static_cast<std::uint8_t>(v.kind), 2);
    if (v.kind == ValueKind::kWhole) put(static_cast<std::uint16_t>(static_cast<std::int16_t>(v.value)), 2);
    if (v.kind == ValueKind::kReal) put(std::bit_cast<std::uint64_t>(v.value), 8);
  }
  return out;
}

bool same_bits(const GridValue& a, const GridValue& b) {
  return a.kind == b.kind && std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
}

/// The half holds exactly `expected`: each value, its size and its bytes.
void expect_holds(const GridHalf& half, const std::vector<GridValue>& expected, const std::string& when) {
  ASSERT_EQ(half.size(), expected.size()) << when;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(same_bits(half[i], expected[i]))
        << when << ": value " << i << " is kind " << int(half[i].kind) << " " << half[i].value << ", expected kind "
        << int(expected[i].kind) << " " << expected[i].value;
  }
  std::size_t i = 0;
  for (const GridValue v : half) ASSERT_TRUE(same_bits(v, expected[i++])) << when << ": iterating, value " << i - 1;
  ASSERT_EQ(i, expected.size()) << when;
  const std::string bytes = std::string(half.stored_bytes()) + std::string(2 * half.trailing_empty(), '\0');
  ASSERT_EQ(bytes, encoded(expected)) << when;
  ASSERT_EQ(half.byte_size(), bytes.size()) << when;
}

GridValue random_value(test::Random& rnd) {
  static const std::vector<double> reals = {0.0, -0.0, 1.0, -7.25, 1e300, std::numeric_limits<double>::quiet_NaN(),
                                            std::numeric_limits<double>::infinity(), 0.1};
  switch (rnd.between(0, 2)) {
    case 0: return {};
    case 1: return whole(static_cast<double>(rnd.between(-32768, 32767)));
    default: return real(rnd.pick(reals));
  }
}

// Random edits against a plain list of values: set anywhere (in order, past
// the last one set, before it with another kind), push, resize, assign.
TEST(GridHalf, ReadsBackEveryEditAsAPlainListWould) {
  test::Random rnd(2612);
  for (int round = 0; round < 60; ++round) {
    GridHalf half;
    std::vector<GridValue> list;
    for (int op = 0; op < 80; ++op) {
      const std::string when = "round " + std::to_string(round) + " op " + std::to_string(op);
      switch (rnd.between(0, 5)) {
        case 0:
        case 1:
        case 2:
          if (!list.empty()) {
            const auto i = static_cast<std::size_t>(rnd.between(0, static_cast<std::int64_t>(list.size()) - 1));
            const GridValue v = random_value(rnd);
            half.set(i, v);
            list[i] = v.kind == ValueKind::kEmpty ? GridValue{} : v;
          }
          break;
        case 3: {
          const GridValue v = random_value(rnd);
          half.push_back(v);
          list.push_back(v.kind == ValueKind::kEmpty ? GridValue{} : v);
          break;
        }
        case 4: {
          const auto n = static_cast<std::size_t>(rnd.between(0, 40));
          half.resize(n);
          list.resize(n, GridValue{});
          break;
        }
        default: {
          const auto n = static_cast<std::size_t>(rnd.between(0, 30));
          const GridValue v = rnd.chance(50) ? GridValue{} : random_value(rnd);
          half.assign(n, v);
          list.assign(n, v.kind == ValueKind::kEmpty ? GridValue{} : v);
        }
      }
      expect_holds(half, list, when);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(GridHalf, EmptyPointsAfterTheLastOneSetAreCountedNotStored) {
  GridHalf half;
  half.assign(1000, GridValue{});
  EXPECT_EQ(half.stored_bytes().size(), 0u);
  EXPECT_EQ(half.trailing_empty(), 1000u);
  half.set(0, whole(0));
  half.set(1, whole(1));
  half.set(2, real(0.5));
  EXPECT_EQ(half.stored_bytes().size(), 4u + 4u + 10u);
  EXPECT_EQ(half.trailing_empty(), 997u);
  EXPECT_EQ(half.byte_size(), 18u + 2u * 997u);
  EXPECT_EQ(half[999], GridValue{});
  EXPECT_EQ(half.at(3), GridValue{});
  // Setting a point empty past the last one set stores nothing.
  half.set(500, GridValue{});
  EXPECT_EQ(half.stored_bytes().size(), 18u);
  // A point set far on stores the empty ones before it, as the file does.
  half.set(10, real(2.0));
  EXPECT_EQ(half.stored_bytes().size(), 18u + 2u * 7u + 10u);
  EXPECT_EQ(half[9], GridValue{});
  EXPECT_EQ(half[10], real(2.0));
}

TEST(GridHalf, AccessPastTheEndThrowsAndChangesNothing) {
  GridHalf half{whole(3), real(1.5)};
  EXPECT_THROW(half.at(2), std::out_of_range);
  EXPECT_THROW(half.set(2, real(1.0)), std::out_of_range);
  EXPECT_THROW(half.set(7, GridValue{}), std::out_of_range);
  EXPECT_EQ(half.size(), 2u);
  EXPECT_EQ(half.stored_bytes(), encoded({whole(3), real(1.5)}));
}

TEST(GridHalf, EqualMeansTheSameFileBytesWhereverTheEmptyOnesAreHeld) {
  GridHalf counted;
  counted.assign(6, GridValue{});
  counted.set(0, real(1.0));
  // Emptied again after a later point was set: the empty values are now stored.
  GridHalf stored = counted;
  stored.set(5, whole(4));
  stored.set(5, GridValue{});
  EXPECT_GT(stored.stored_bytes().size(), counted.stored_bytes().size());
  EXPECT_TRUE(counted == stored);
  EXPECT_TRUE(stored == counted);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE((GridHalf{real(nan)} == GridHalf{real(nan)}));  // the same bits
  EXPECT_FALSE((GridHalf{real(0.0)} == GridHalf{real(-0.0)}));
  EXPECT_FALSE((GridHalf{whole(0)} == GridHalf{real(0.0)}));
  EXPECT_FALSE((GridHalf{whole(0)} == GridHalf{GridValue{}}));
  EXPECT_FALSE((GridHalf{real(1.0), {}} == GridHalf{real(1.0)}));  // one point more
  GridHalf later = stored;
  later.set(5, whole(0));
  EXPECT_FALSE(later == stored);
  EXPECT_FALSE(stored == later);
}

// The compile's grid: points drawn in order into the room reserved, the last
// two points of the route left empty, and the file's bytes as before.
TEST(GridHalf, RoutePlanDrawnInOrderHoldsTheFileBytes) {
  const std::int64_t route_length = 2000;
  const auto points = static_cast<std::size_t>(route_length) + 1;
  Grid grid;
  for (GridHalf* half : {&grid.x, &grid.y}) {
    half->assign(points, GridValue{});
    half->reserve(points);
  }
  start_route_plan(grid);
  std::int64_t metre = 2;
  ASSERT_TRUE(draw_curve(grid, metre, 300, 400, curve_class_curvature('4')));
  finish_route_plan(grid, metre, route_length);

  // The same steps on plain doubles, as the plan is defined.
  std::vector<GridValue> xs(points), ys(points);
  xs[0] = whole(0);
  xs[1] = whole(0);
  ys[0] = whole(0);
  ys[1] = whole(1);
  for (std::size_t m = 2; m + 2 <= points - 1; ++m) {
    const double x1 = xs[m - 1].value, y1 = ys[m - 1].value;
    const double dx = x1 - xs[m - 2].value, dy = y1 - ys[m - 2].value;
    const bool curved = m > 300 && m <= 700;
    const double k = curved ? curve_class_curvature('4') : 0.0;
    xs[m] = curved ? real(x1 + (dx + k * dy)) : real(x1 + dx);
    ys[m] = curved ? real(y1 + (dy - k * dx)) : real(y1 + dy);
  }
  expect_holds(grid.x, xs, "x");
  expect_holds(grid.y, ys, "y");
  EXPECT_EQ(grid.x.trailing_empty(), 2u);
  EXPECT_EQ(encode_line_image(grid), encoded(xs) + encoded(ys));
}

}  // namespace
}  // namespace sb
