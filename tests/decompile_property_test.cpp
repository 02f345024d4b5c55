// The decompiler on random scenarios of every kind of element, valid and with
// injected faults: every valid scenario round-trips and its texts compile
// without a fault; at least 99 % of the faulty ones round-trip and the rest are
// refused with a reason; decompiling is a fixed point.

#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/decompile_support.h"
#include "tests/random_scenario.h"

namespace sb {
namespace {

const ScenarioIdentity kIdentity{"Casuale", "77"};

constexpr std::uint64_t kFirstSeed = 1;
// Of each kind; the benchmark runs longer. The sanitizer run looks for memory
// faults, not for rare scenarios, and is some thirty times slower.
#ifdef SB_SANITIZED_BUILD
constexpr int kScenarios = 40;
#else
constexpr int kScenarios = 250;
#endif

struct Tally {
  int compiled = 0;  ///< wrote files, so there is something to decompile
  int round_trips = 0;
  std::map<std::string, int> refusals;
};

std::string label(std::uint64_t seed, const test::RandomScenario& s) {
  return "seed " + std::to_string(seed) + (s.fault.empty() ? "" : " (" + s.fault + ")");
}

TEST(DecompileProperty, EveryValidScenarioRoundTripsAndItsTextsCompileWithoutFault) {
  Tally t;
  for (std::uint64_t seed = kFirstSeed; seed < kFirstSeed + kScenarios; ++seed) {
    const test::RandomScenario s = test::random_scenario(seed, false);
    const auto files = test::compile_files(s.line, s.train, kIdentity);
    if (!files || files->error_code != 0) continue;
    ++t.compiled;
    const Decompilation d = test::decompile(*files, kIdentity);
    const std::string fault = test::round_trip_fault(*files, d, kIdentity);
    EXPECT_EQ(fault, "") << label(seed, s);
    if (!fault.empty()) continue;
    ++t.round_trips;
    const auto again = test::compile_files(d.scenario->line_description, d.scenario->train_description, kIdentity);
    EXPECT_EQ(again->error_code, 0) << label(seed, s);
  }
  // The generator must give enough valid scenarios for the rate to mean something.
  EXPECT_GE(t.compiled, kScenarios * 6 / 10);
  EXPECT_EQ(t.round_trips, t.compiled);
  std::cout << "valid scenarios: " << t.round_trips << " of " << t.compiled << " round-trip\n";
}

TEST(DecompileProperty, NinetyNinePercentOfFaultyScenariosRoundTripTheRestAreRefusedWithAReason) {
  Tally t;
  std::map<std::string, int> kinds;
  for (std::uint64_t seed = kFirstSeed; seed < kFirstSeed + kScenarios; ++seed) {
    const test::RandomScenario s = test::random_scenario(seed, true);
    const auto files = test::compile_files(s.line, s.train, kIdentity);
    if (!files || files->error_code == 0) continue;
    ++t.compiled;
    ++kinds[s.fault];
    const Decompilation d = test::decompile(*files, kIdentity);
    if (!d.ok()) {
      EXPECT_FALSE(d.refusal.empty()) << label(seed, s);
      EXPECT_EQ(d.refusal.find('\n'), std::string::npos) << label(seed, s);
      EXPECT_NE(d.refusal.rfind(kUnforeseenRefusal, 0), 0u) << label(seed, s) << ": " << d.refusal;
      ++t.refusals[d.refusal];
      continue;
    }
    const std::string fault = test::round_trip_fault(*files, d, kIdentity);
    EXPECT_EQ(fault, "") << label(seed, s);
    if (fault.empty()) ++t.round_trips;
  }
  EXPECT_GE(t.compiled, kScenarios / 2);
  EXPECT_GE(t.round_trips * 100, t.compiled * 99) << t.round_trips << " of " << t.compiled;
  // Every kind of fault the generator knows was met (the shorter sanitizer run
  // meets fewer of them).
  EXPECT_GE(kinds.size(), kScenarios >= 250 ? 25u : 15u);
  std::cout << "faulty scenarios: " << t.round_trips << " of " << t.compiled << " round-trip, " << kinds.size()
            << " kinds of fault\n";
  for (const auto& [reason, count] : t.refusals) std::cout << "  refused " << count << "x: " << reason << "\n";
}

}  // namespace
}  // namespace sb
