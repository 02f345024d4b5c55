// The geometry of the picture, in memory: elevation, columns and steps.

#include "tests/scenario_views.h"

namespace sb {
namespace {

using namespace view_tests;

TEST(RouteGeometry, ElevationClimbsByTheGradientOfEachCell) {
  std::vector<TrackCell> track(40);
  // Cells are 50 m long, so 20 cells at +0.5 m each reach x = 1000 and y = 10.
  for (int i = 0; i < 20; ++i) track[i].gradient = 110;  // +10 per mille: 0.5 m per cell
  for (int i = 20; i < 30; ++i) track[i].gradient = 90;  // -10 per mille
  // Cells 30 to 39 were never given a gradient: level.
  const std::vector<PlotPoint> e = elevation_profile(track);
  // There is one point for each cell boundary, starting at 0: 40 cells give 41 points.
  ASSERT_EQ(e.size(), 41u);
  EXPECT_DOUBLE_EQ(e[20].x, 1000.0);
  EXPECT_DOUBLE_EQ(e[20].y, 10.0);
  // 10 cells falling 0.5 m each bring 10 down to 5, and the level cells keep it there.
  EXPECT_DOUBLE_EQ(e[30].y, 5.0);
  EXPECT_DOUBLE_EQ(e[40].y, 5.0);
}

TEST(RouteGeometry, ColumnsKeepTheExtremes) {
  std::vector<PlotPoint> series;
  for (int i = 0; i < 10000; ++i)
    series.push_back({static_cast<double>(i), i == 4321 ? 99.0 : (i == 777 ? -5.0 : 1.0)});
  // 10000 points go into 100 columns. At most four points are kept per column, including the spike
  // at 4321, the dip at 777 and the last point, all in x order.
  const std::vector<PlotPoint> reduced = reduce_to_columns(series, 100.0);
  EXPECT_LE(reduced.size(), 4u * 100);
  const auto [low, high] =
      std::minmax_element(reduced.begin(), reduced.end(), [](PlotPoint a, PlotPoint b) { return a.y < b.y; });
  EXPECT_EQ(high->y, 99.0);
  EXPECT_EQ(high->x, 4321.0);
  EXPECT_EQ(low->y, -5.0);
  EXPECT_EQ(reduced.back().x, 9999.0);
  EXPECT_TRUE(std::is_sorted(reduced.begin(), reduced.end(), [](PlotPoint a, PlotPoint b) { return a.x < b.x; }));
}

TEST(RouteGeometry, NiceSteps) {
  struct Case {
    double span;
    int target;
    double step;
  };
  // In each case the step is the smallest of 1, 2 or 5 times a power of ten not below span/target;
  // for example, 10/4 = 2.5 gives 5, and a zero span gives 1.
  for (const Case& c : {Case{104.05, 12, 10.0}, Case{1007.0, 12, 100.0}, Case{300.0, 4, 100.0}, Case{10.0, 4, 5.0},
                        Case{0.9, 4, 0.5}, Case{0.0, 4, 1.0}}) {
    EXPECT_DOUBLE_EQ(nice_step(c.span, c.target), c.step) << c.span;
  }
}


}  // namespace
}  // namespace sb
