// The route map's station labels, in memory.

#include "tests/scenario_views.h"

namespace sb {
namespace {

using namespace view_tests;

double label_left(const MapLabel& l) { return l.on_left ? l.x - l.width : l.x; }

TEST(RouteMap, CrowdedLabelsDoNotOverlapAndStayInside) {
  const LabelBounds bounds{100.0, 100.0, 1200.0, 400.0};
  std::vector<MapLabel> labels(8, MapLabel{{500.0, 300.0}, 0.0, 0.0, 80.0, false, false});
  labels[6].point = {1180.0, 300.0};  // no room on the right
  labels[7].point = {500.0, 395.0};   // at the bottom edge
  place_labels(labels, bounds);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const MapLabel& a = labels[i];
    ASSERT_TRUE(a.shown) << i;
    EXPECT_GE(label_left(a), bounds.left) << i;
    EXPECT_LE(label_left(a) + a.width, bounds.right) << i;
    EXPECT_GE(a.y - 10.0, bounds.top) << i;
    EXPECT_LE(a.y + 3.0, bounds.bottom) << i;
    for (std::size_t j = i + 1; j < labels.size(); ++j) {
      const MapLabel& b = labels[j];
      const bool across = label_left(a) < label_left(b) + b.width && label_left(b) < label_left(a) + a.width;
      EXPECT_FALSE(across && std::abs(a.y - b.y) < 13.0) << i << " and " << j;
    }
  }
  EXPECT_TRUE(labels[6].on_left);
  // A lone label sits right beside its point.
  std::vector<MapLabel> lone(1, MapLabel{{500.0, 300.0}, 0.0, 0.0, 80.0, false, false});
  place_labels(lone, bounds);
  EXPECT_EQ(lone[0].x, 507.0);
  EXPECT_EQ(lone[0].y, 304.0);
  EXPECT_FALSE(lone[0].on_left);
}

TEST(RouteMap, LabelWithoutRoomIsNotShown) {
  // Room for two lines only: the third label has nowhere to go.
  const LabelBounds bounds{0.0, 290.0, 1000.0, 320.0};
  std::vector<MapLabel> labels(5, MapLabel{{500.0, 300.0}, 0.0, 0.0, 80.0, false, false});
  place_labels(labels, bounds);
  const auto shown = std::count_if(labels.begin(), labels.end(), [](const MapLabel& l) { return l.shown; });
  EXPECT_EQ(shown, 4);
}

}  // namespace
}  // namespace sb
