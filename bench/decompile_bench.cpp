// The decompiler: the largest scenario (goal: at most 1 s, verification
// included), the embedded one, and a soak over random scenarios that reports
// its round-trip rates as counters; the comparison of two large scenarios.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "decompiler/decompile.h"
#include "format/binary_decoder.h"
#include "large_scenario.h"
#include "analysis/scenario_diff.h"
#include "tests/decompile_support.h"
#include "tests/random_scenario.h"
#include "tests/test_support.h"

namespace {

struct Decoded {
  sb::ScenarioIdentity id;
  sb::test::CompiledFiles files;
  sb::Grid grid;
  sb::ScenarioHeader header;
  std::vector<sb::TrackCell> track;
};

Decoded decoded(const sb::ScenarioIdentity& id, const std::string& line, const std::string& train) {
  Decoded d{id, *sb::test::compile_files(line, train, id), {}, {}, {}};
  d.grid = sb::decode_line_image(d.files.line_image, "line image");
  d.header = sb::decode_profile(d.files.profile, "profile");
  d.track = sb::decode_track(d.files.track, "track");
  return d;
}

const Decoded& largest() {
  static const Decoded d = [] {
    const sb::bench::GeneratedScenario s = sb::bench::largest_scenario();
    return decoded({"Grande", "9000"}, s.line, s.train);
  }();
  return d;
}

void decompile_loop(benchmark::State& state, const Decoded& d) {
  for (auto _ : state) {
    const sb::Decompilation result = sb::decompile(d.grid, d.header, d.track, d.id);
    if (!result.ok()) state.SkipWithError(result.refusal.c_str());
    benchmark::DoNotOptimize(result.scenario);
  }
}

void BM_DecompileLargestScenario(benchmark::State& state) { decompile_loop(state, largest()); }
BENCHMARK(BM_DecompileLargestScenario)->Unit(benchmark::kMillisecond);

// The same from the bytes of the three files, decoding included.
void BM_DecompileLargestScenarioFiles(benchmark::State& state) {
  const Decoded& d = largest();
  for (auto _ : state) {
    const sb::Decompilation result = sb::test::decompile(d.files, d.id);
    if (!result.ok()) state.SkipWithError(result.refusal.c_str());
    benchmark::DoNotOptimize(result.scenario);
  }
}
BENCHMARK(BM_DecompileLargestScenarioFiles)->Unit(benchmark::kMillisecond);

void BM_DecompileEmbeddedScenario(benchmark::State& state) {
  static const Decoded d =
      decoded(sb::embedded_identity(), sb::test::embedded_line_text(), sb::test::embedded_train_text());
  decompile_loop(state, d);
}
BENCHMARK(BM_DecompileEmbeddedScenario)->Unit(benchmark::kMillisecond);

/// Two versions of the largest scenario, the second without its first curve:
/// both route plans are read, and every element of both is paired.
void BM_DiffLargestScenario(benchmark::State& state) {
  static const Decoded changed = [] {
    sb::bench::GeneratedScenario s = sb::bench::largest_scenario();
    s.line.replace(s.line.find("curva"), 5, "- no curva");
    return decoded({"Grande", "9000"}, s.line, s.train);
  }();
  const Decoded& d = largest();
  const sb::ScenarioFiles a{d.grid, d.header, d.track};
  const sb::ScenarioFiles b{changed.grid, changed.header, changed.track};
  std::size_t differences = 0;
  for (auto _ : state) {
    differences = sb::compare_scenarios(a, b).size();
    benchmark::DoNotOptimize(differences);
  }
  state.counters["differences"] = static_cast<double>(differences);
}
BENCHMARK(BM_DiffLargestScenario)->Unit(benchmark::kMillisecond);

/// Round trips of random scenarios from seed 1000000 on, valid and faulty:
/// the counters give how many compiled and how many came back byte for byte.
void BM_DecompileRandomScenarios(benchmark::State& state) {
  const sb::ScenarioIdentity id{"Casuale", "77"};
  const auto count = static_cast<std::uint64_t>(state.range(0));
  double valid = 0, valid_ok = 0, faulty = 0, faulty_ok = 0;
  for (auto _ : state) {
    valid = valid_ok = faulty = faulty_ok = 0;
    for (std::uint64_t seed = 1000000; seed < 1000000 + count; ++seed) {
      for (bool with_fault : {false, true}) {
        const sb::test::RandomScenario s = sb::test::random_scenario(seed, with_fault);
        const auto files = sb::test::compile_files(s.line, s.train, id);
        if (!files || (files->error_code != 0) != with_fault) continue;
        const bool ok = sb::test::round_trip_fault(*files, sb::test::decompile(*files, id), id).empty();
        (with_fault ? faulty : valid) += 1;
        (with_fault ? faulty_ok : valid_ok) += ok ? 1 : 0;
      }
    }
  }
  state.counters["valid"] = valid;
  state.counters["valid_round_trips"] = valid_ok;
  state.counters["faulty"] = faulty;
  state.counters["faulty_round_trips"] = faulty_ok;
}
BENCHMARK(BM_DecompileRandomScenarios)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
