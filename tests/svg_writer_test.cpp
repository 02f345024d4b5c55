// The SVG writer's numbers.

#include "tests/scenario_views.h"

namespace sb {
namespace {

using namespace view_tests;

TEST(SvgNumber, EveryFiniteValueIsWrittenWholeAndReadsBack) {
  struct Case {
    double value;
    const char* text;
  };
  // Values round to one decimal place: -0.04 gives 0 with no minus sign, 0.05 gives 0.1, and NaN
  // and infinity both give 0.
  for (const Case& c : {Case{12.5, "12.5"}, Case{3.0, "3"}, Case{-0.4, "-0.4"}, Case{-0.04, "0"}, Case{0.05, "0.1"},
                        Case{1e9, "1000000000"}, Case{std::nan(""), "0"}, Case{HUGE_VAL, "0"}}) {
    EXPECT_EQ(svg_number(c.value), c.text) << c.value;
  }
  for (const double v : {1e300, -1e300, 1e308, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                         0x1p53 + 2.0, 123456789012345.6}) {
    const std::string text = svg_number(v);
    ASSERT_FALSE(text.empty());
    // Even the largest doubles come out as plain digits, a sign and a point, with no exponent.
    EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
    EXPECT_LE(text.size(), 312u);
    // The allowance is double-precision relative error plus 0.05, half a one-decimal step.
    EXPECT_NEAR(std::strtod(text.c_str(), nullptr), v, std::abs(v) * 1e-15 + 0.05) << text;
    EXPECT_EQ(svg_number(v), text) << "the same every time";
  }
}

}  // namespace
}  // namespace sb
