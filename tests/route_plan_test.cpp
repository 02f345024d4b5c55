// The route plan: one point per metre, stepped from the start and turned by
// each curve. Points are compared exactly: the line image file holds them bit
// for bit.

#include "compiler/route_plan.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/model.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using test::kPlainTrain;
using test::parse;

Grid empty_grid(std::size_t points) {
  Grid grid;
  grid.x.assign(points, GridValue{});
  grid.y.assign(points, GridValue{});
  return grid;
}

GridValue whole(double v) { return {ValueKind::kWhole, v}; }
GridValue real(double v) { return {ValueKind::kReal, v}; }

// A 10000 m line (T = 17000) with the given curve lines.
std::string line_with_curves(const std::string& curves) {
  return "[generale]\r\nlunghezza percorso, 10000\r\n[curve]\r\n" + curves + "[fine]\r\n";
}

TEST(RoutePlan, CurvatureOfEachClass) {
  const struct {
    char digit;
    double k;
  } classes[] = {{'1', 0.0001}, {'2', 0.0002}, {'3', 0.0004}, {'4', 0.001},
                 {'5', 0.002},  {'6', 0.003},  {'0', 0.0},    {'7', 0.0}};
  for (const auto& c : classes) EXPECT_EQ(curve_class_curvature(c.digit), c.k) << c.digit;
}

TEST(RoutePlan, StartPointsAreWholeNumbers) {
  Grid grid = empty_grid(4);
  start_route_plan(grid);
  EXPECT_EQ(grid.x[0], whole(0));
  EXPECT_EQ(grid.y[0], whole(0));
  EXPECT_EQ(grid.x[1], whole(0));
  EXPECT_EQ(grid.y[1], whole(1));
  EXPECT_EQ(grid.x[2], GridValue{});
  EXPECT_EQ(grid.y[3], GridValue{});
}

// With k = 0.25 every value is a short binary fraction, so the hand values are exact.
TEST(RoutePlan, OneCurveByHand) {
  Grid grid = empty_grid(12);
  start_route_plan(grid);
  std::int64_t metre = 2;
  ASSERT_TRUE(draw_curve(grid, metre, 2, 3, 0.25));
  EXPECT_EQ(metre, 6);
  // Straight up to the start, point 2; curve steps for points 3 to 5.
  const double x[] = {0, 0, 0, 0.25, 0.75, 1.484375};
  const double y[] = {0, 1, 2, 3, 3.9375, 4.75};
  for (int m = 2; m <= 5; ++m) {
    EXPECT_EQ(grid.x[m], real(x[m])) << "point " << m;
    EXPECT_EQ(grid.y[m], real(y[m])) << "point " << m;
  }
  EXPECT_EQ(grid.x[6], GridValue{});

  // The rest is straight with the last curve step (0.734375, 0.8125), up to T - 2.
  finish_route_plan(grid, metre, 11);
  EXPECT_EQ(metre, 10);
  for (int m = 6; m <= 9; ++m) {
    EXPECT_EQ(grid.x[m], real(1.484375 + (m - 5) * 0.734375)) << "point " << m;
    EXPECT_EQ(grid.y[m], real(4.75 + (m - 5) * 0.8125)) << "point " << m;
  }
  EXPECT_EQ(grid.x[10], GridValue{});
  EXPECT_EQ(grid.y[11], GridValue{});
}

TEST(RoutePlan, NegativeCurvatureTurnsTheOtherWay) {
  Grid right = empty_grid(8);
  Grid left = empty_grid(8);
  start_route_plan(right);
  start_route_plan(left);
  std::int64_t mr = 2, ml = 2;
  ASSERT_TRUE(draw_curve(right, mr, 2, 3, 0.25));
  ASSERT_TRUE(draw_curve(left, ml, 2, 3, -0.25));
  EXPECT_EQ(left.x[5], real(-1.484375));
  EXPECT_EQ(left.y[5], real(4.75));
  EXPECT_EQ(right.x[5], real(1.484375));
}

TEST(RoutePlan, StraightRouteWithoutCurves) {
  const test::Parsed p = parse(test::kPlainLine, kPlainTrain);
  const Grid& g = p.model.grid;
  ASSERT_EQ(p.model.error_code, 0);
  ASSERT_EQ(g.points(), 17001u);
  EXPECT_EQ(g.x[0], whole(0));
  EXPECT_EQ(g.y[1], whole(1));
  int wrong = 0;
  for (int m = 2; m <= 16998; ++m) {
    if (g.x[m] != real(0) || g.y[m] != real(m)) {
      if (++wrong <= 5) ADD_FAILURE() << "point " << m << ": " << g.x[m].value << ", " << g.y[m].value;
    }
  }
  EXPECT_EQ(wrong, 0);
  for (int m : {16999, 17000}) {
    EXPECT_EQ(g.x[m], GridValue{}) << "point " << m;
    EXPECT_EQ(g.y[m], GridValue{}) << "point " << m;
  }
}

// The class is the first of the digits 1 to 6 in that order; an "s" anywhere
// in the token, any case, turns the other way. The first curve point after a
// straight start is (k, s + 1).
TEST(RoutePlan, CurvatureFromTheToken) {
  const struct {
    const char* token;
    double k;
  } cases[] = {
      {"curvad1", 0.0001}, {"curvad6", 0.003},   {"curvas2", -0.0002},       {"CURVAS3", -0.0004},  {"CURVAD5", 0.002},
      {"curva 54", 0.001}, {"curva 61", 0.0001}, {"curva destra 4", -0.001}, {"xcurvax2y", 0.0002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    const test::Parsed p = parse(line_with_curves(std::string(c.token) + ", 100, 10\r\n").c_str(), kPlainTrain);
    ASSERT_EQ(p.model.error_code, 0);
    EXPECT_EQ(p.model.grid.x[100], real(0));
    EXPECT_EQ(p.model.grid.x[101], real(c.k));
    EXPECT_EQ(p.model.grid.y[101], real(101));
  }
}

TEST(RoutePlan, FirstPointsOfACurveLine) {
  const test::Parsed p = parse(line_with_curves("curvad4, 100, 3\r\n").c_str(), kPlainTrain);
  const Grid& g = p.model.grid;
  ASSERT_EQ(p.model.error_code, 0);
  // Point 101: step (0, 1) turned by k; point 102: step (0.001, 1) turned by k.
  EXPECT_EQ(g.x[101], real(0.001));
  EXPECT_EQ(g.y[101], real(101));
  EXPECT_EQ(g.x[102], real(0.001 + (0.001 + 0.001 * 1.0)));
  EXPECT_EQ(g.y[102], real(101.0 + (1.0 - 0.001 * 0.001)));
  EXPECT_NE(g.x[103], g.x[102]);
  EXPECT_EQ(g.x[103].kind, ValueKind::kReal);
}

// Point by point, the plan is the step rule applied as written: straight
// steps up to each curve's start, curve steps up to its end, straight to T - 2.
// The order of the additions matters: the line image holds the doubles bit for bit.
TEST(RoutePlan, FollowsTheStepRulePointByPoint) {
  struct Curve {
    std::int64_t s, l;
    double k;
  };
  const Curve curves[] = {{100, 300, 0.001}, {1000, 500, -0.0002}, {5000, 1000, 0.003}, {9000, 200, -0.002}};
  const std::int64_t t = 17000;
  std::vector<double> x(t + 1, 0.0), y(t + 1, 0.0);
  y[1] = 1.0;
  std::int64_t m = 2;
  auto step = [&](double k) {
    const double dx = x[m - 1] - x[m - 2];
    const double dy = y[m - 1] - y[m - 2];
    x[m] = x[m - 1] + (dx + k * dy);
    y[m] = y[m - 1] + (dy - k * dx);
    ++m;
  };
  for (const Curve& c : curves) {
    while (m <= c.s) step(0.0);
    while (m <= c.s + c.l) step(c.k);
  }
  while (m <= t - 2) step(0.0);

  const test::Parsed p = parse(line_with_curves("curvad4, 100, 300\r\ncurvas2, 1000, 500\r\n"
                                                "curvad6, 5000, 1000\r\ncurvas5, 9000, 200\r\n")
                                   .c_str(),
                               kPlainTrain);
  ASSERT_EQ(p.model.error_code, 0);
  const Grid& g = p.model.grid;
  ASSERT_EQ(g.points(), static_cast<std::size_t>(t + 1));
  int wrong = 0;
  for (std::int64_t i = 2; i <= t - 2; ++i) {
    if ((g.x[i] != real(x[i]) || g.y[i] != real(y[i])) && ++wrong <= 5) {
      ADD_FAILURE() << "point " << i << ": (" << g.x[i].value << ", " << g.y[i].value << ") instead of (" << x[i]
                    << ", " << y[i] << ")";
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Kind tags as the line image file writes them.
TEST(RoutePlan, KindTags) {
  const test::Parsed p = parse(line_with_curves("curvad4, 1000, 300\r\n").c_str(), kPlainTrain);
  const Grid& g = p.model.grid;
  ASSERT_EQ(g.points(), 17001u);
  for (const auto* axis : {&g.x, &g.y}) {
    EXPECT_EQ((*axis)[0].kind, ValueKind::kWhole);
    EXPECT_EQ((*axis)[1].kind, ValueKind::kWhole);
    int not_real = 0;
    for (int m = 2; m <= 16998; ++m) not_real += (*axis)[m].kind != ValueKind::kReal;
    EXPECT_EQ(not_real, 0);
    EXPECT_EQ((*axis)[16999].kind, ValueKind::kEmpty);
    EXPECT_EQ((*axis)[17000].kind, ValueKind::kEmpty);
  }
}

// The other hand mirrors the route about its tangent at the curve's start,
// here the y axis: x changes sign, y stays, the whole way to the end.
TEST(RoutePlan, CurvaS4MirrorsCurvaD4) {
  const test::Parsed d = parse(line_with_curves("curvad4, 1000, 300\r\n").c_str(), kPlainTrain);
  const test::Parsed s = parse(line_with_curves("curvas4, 1000, 300\r\n").c_str(), kPlainTrain);
  const Grid& gd = d.model.grid;
  const Grid& gs = s.model.grid;
  ASSERT_EQ(gd.points(), gs.points());
  EXPECT_GT(gd.x[16998].value, 1000.0);
  int wrong = 0;
  for (std::size_t m = 0; m < gd.points(); ++m) {
    const bool mirrored = gs.x[m].kind == gd.x[m].kind && gs.x[m].value == -gd.x[m].value && gs.y[m] == gd.y[m];
    if (!mirrored && ++wrong <= 5) ADD_FAILURE() << "point " << m;
  }
  EXPECT_EQ(wrong, 0);
}

// A curve that starts behind the grid metre continues from it; one that ends
// behind it draws nothing.
TEST(RoutePlan, CurvesOutOfOrder) {
  const test::Parsed one = parse(line_with_curves("curvad4, 1000, 200\r\n").c_str(), kPlainTrain);
  const test::Parsed overlapping =
      parse(line_with_curves("curvad4, 1000, 100\r\ncurvad4, 500, 700\r\n").c_str(), kPlainTrain);
  const test::Parsed behind =
      parse(line_with_curves("curvad4, 1000, 200\r\ncurvas6, 500, 100\r\n").c_str(), kPlainTrain);
  EXPECT_EQ(overlapping.model.error_code, 0);
  EXPECT_EQ(behind.model.error_code, 0);
  EXPECT_TRUE(overlapping.model.grid.x == one.model.grid.x);
  EXPECT_TRUE(overlapping.model.grid.y == one.model.grid.y);
  EXPECT_TRUE(behind.model.grid.x == one.model.grid.x);
  EXPECT_TRUE(behind.model.grid.y == one.model.grid.y);
}

TEST(RoutePlan, EmbeddedLineLeavesTheLastTwoPointsEmpty) {
  const test::Parsed p = parse(test::embedded_line_text().c_str(), kPlainTrain);
  const Grid& g = p.model.grid;
  ASSERT_EQ(g.points(), 104001u);
  EXPECT_EQ(g.x[103998].kind, ValueKind::kReal);
  EXPECT_EQ(g.x[103999], GridValue{});
  EXPECT_EQ(g.y[104000], GridValue{});
  // The first curve, curvas2 at 1000, turns towards -x.
  EXPECT_EQ(g.x[1000], real(0));
  EXPECT_EQ(g.x[1001], real(-0.0002));
}

// The grid metre may reach 1000000 but not pass it: a curve or straight
// stretch whose last point is 1000000 is an overrun.
TEST(RoutePlan, OverrunAfterPointOneMillion) {
  {
    Grid grid = empty_grid(1000002);
    start_route_plan(grid);
    std::int64_t metre = 2;
    EXPECT_FALSE(draw_curve(grid, metre, 999000, 1000, 0.001));
    EXPECT_EQ(grid.x[1000000].kind, ValueKind::kReal);
    EXPECT_EQ(grid.x[1000001], GridValue{});
  }
  {
    Grid grid = empty_grid(1000002);
    start_route_plan(grid);
    std::int64_t metre = 2;
    EXPECT_FALSE(draw_curve(grid, metre, 1000000, 0, 0.001));  // in the straight stretch
  }
}

// A curve whose last point is 999999 is drawn; the finish has no overrun
// test, so the longest route is drawn to T - 2.
TEST(RoutePlan, LongestRouteFinishesPastOneMillion) {
  const std::string line = "[generale]\r\nlunghezza percorso, 1000000\r\n[curve]\r\ncurvad4, 999000, 999\r\n[fine]\r\n";
  const test::Parsed p = parse(line.c_str(), kPlainTrain);
  const Grid& g = p.model.grid;
  EXPECT_EQ(p.model.error_code, 0);
  ASSERT_EQ(g.points(), 1007001u);
  EXPECT_EQ(g.x[1006998].kind, ValueKind::kReal);
  EXPECT_EQ(g.x[1006999], GridValue{});
}

// Following a curve without drawing it moves the metre exactly as drawing
// does, and finds the overrun at the same curve.
TEST(RoutePlan, FollowingMovesTheMetreAsDrawingDoes) {
  struct Curve {
    std::int64_t s, l;
  };
  const std::vector<std::vector<Curve>> plans = {
      {{1000, 400}, {1700, 1300}},
      {{1000, 400}, {1200, 100}},  // starts inside the previous one
      {{1000, 400}, {500, 2000}},  // starts before it, ends after it
      {{0, 0}, {1, 0}, {1, 5}},    // at the very start
      {{999000, 999}},             // last point 999999
      {{999000, 1000}},            // last point 1000000: overrun
      {{1000000, 0}},              // overrun in the straight stretch
      {{5000, -100}},              // a negative length draws no curve
      {{999999, 0}, {999999, 1}},  // the second one overruns
  };
  for (const auto& plan : plans) {
    Grid grid = empty_grid(1007001);
    start_route_plan(grid);
    std::int64_t drawn = 2;
    std::int64_t followed = 2;
    for (const Curve& c : plan) {
      const bool draw_ok = draw_curve(grid, drawn, c.s, c.l, 0.001);
      const bool follow_ok = follow_curve(followed, c.s, c.l);
      EXPECT_EQ(follow_ok, draw_ok) << c.s << " " << c.l;
      EXPECT_EQ(followed, drawn) << c.s << " " << c.l;
      if (!draw_ok) break;
    }
  }
}

// A build that leaves the points out records the same fault, track and header.
TEST(RoutePlan, ABuildWithoutPointsFindsTheSameFaults) {
  for (const std::string curves :
       {"curvad4, 1000, 400\r\ncurvas2, 1200, 300\r\n", "curvad4, 16000, 1001\r\n", "curva, 1000, 10\r\n",
        "curvad4, 1000, 400\r\npendenza, 0, 200\r\npendenza, 100, 1\r\n", ""}) {
    const std::string line = line_with_curves(curves);
    ScenarioModel with_points;
    ScenarioModel without;
    for (ScenarioModel* m : {&with_points, &without}) {
      m->identity = test::test_identity();
      m->compile_flag = 1;
      MemoryFolder folder = test::folder_with(m->identity, line.c_str(), kPlainTrain);
      memorizza_dati(*m, folder, BuildRecord{nullptr, nullptr, m == &with_points});
    }
    SCOPED_TRACE(curves);
    EXPECT_EQ(without.error_code, with_points.error_code);
    EXPECT_EQ(without.error_position, with_points.error_position);
    EXPECT_EQ(without.fault_source.line, with_points.fault_source.line);
    EXPECT_EQ(without.track, with_points.track);
    EXPECT_EQ(without.header, with_points.header);
    EXPECT_EQ(without.grid.points(), 0u);
  }
}

}  // namespace
}  // namespace sb
