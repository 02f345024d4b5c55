#pragma once
// A generated scenario on the longest line the format allows (1000000 m),
// with a realistic density of every kind of element.

#include <string>

namespace sb::bench {

struct GeneratedScenario {
  std::string line;   ///< line description text
  std::string train;  ///< train description text
};

/// The same text every time: 250 curves, 1000 gradient points, 80 mountain
/// spans, 200 speed boards, 3 indication boards, 70 stations, 400 signals,
/// 20 slowdowns.
GeneratedScenario largest_scenario();

/// The largest scenario with ten faults of seven kinds, spread over both files.
GeneratedScenario largest_scenario_with_ten_faults();

}  // namespace sb::bench
