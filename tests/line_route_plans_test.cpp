// The route plans a folder run keeps for the trains of a line: found only for
// the very same line text, and only the newest few kept.

#include <string>

#include <gtest/gtest.h>

#include "driver/line_route_plans.h"

namespace sb {
namespace {

Grid plan_of(double x) {
  Grid g;
  g.x.push_back({ValueKind::kReal, x});
  g.y.push_back({ValueKind::kWhole, 0.0});
  return g;
}

TEST(LineRoutePlans, AreFoundForTheSameTextOnly) {
  LineRoutePlans plans;
  EXPECT_EQ(plans.find("A"), nullptr);
  plans.keep("lunghezza percorso, 10000", plan_of(1.5));
  const auto found = plans.find("lunghezza percorso, 10000");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->x[0].value, 1.5);
  for (const char* other : {"lunghezza percorso, 1000", "lunghezza percorso, 100000", "", "lunghezza percorso, 10000 "}) {
    EXPECT_EQ(plans.find(other), nullptr) << other;
  }
  plans.keep("lunghezza percorso, 10000", plan_of(9.0));  // drawn again by another thread: the first stays
  EXPECT_EQ(plans.find("lunghezza percorso, 10000")->x[0].value, 1.5);
}

TEST(LineRoutePlans, KeepOnlyTheNewestTwo) {
  LineRoutePlans plans;
  plans.keep("A", plan_of(1));
  plans.keep("B", plan_of(2));
  plans.keep("C", plan_of(3));
  EXPECT_EQ(plans.find("A"), nullptr);
  ASSERT_NE(plans.find("B"), nullptr);
  ASSERT_NE(plans.find("C"), nullptr);
  EXPECT_EQ(plans.find("C")->x[0].value, 3);
}

}  // namespace
}  // namespace sb
