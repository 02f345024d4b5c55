// The check: of the embedded scenario, of the largest scenario with ten
// faults in it (eleven builds of a 1000000 m line), and of a folder of 50
// scenarios on one thread and on two.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "analysis/check_scenario.h"
#include "driver/scenario_folder.h"
#include "large_scenario.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"

namespace {

/// Inserts `added` before the line holding `anchor`.
void insert_before(std::string& text, const std::string& anchor, const std::string& added) {
  const auto at = text.find(anchor);
  if (at == std::string::npos) std::abort();
  text.insert(text.rfind('\n', at) + 1, added);
}

sb::CheckRequest embedded_request() {
  const sb::ScenarioIdentity id = sb::embedded_identity();
  return {id,
          sb::render_fixed_text(sb::line_content()),
          sb::render_fixed_text(sb::train_content()),
          id.line_description_file(),
          id.train_description_file(),
          sb::kDefaultMaxFaults};
}

/// The largest scenario with ten faults of seven kinds, spread over both files.
sb::CheckRequest largest_with_ten_faults() {
  const sb::bench::GeneratedScenario s = sb::bench::largest_scenario_with_ten_faults();
  const sb::ScenarioIdentity id{"Grande", "9000"};
  return {id, s.line, s.train, id.line_description_file(), id.train_description_file(), sb::kDefaultMaxFaults};
}

void BM_CheckEmbeddedScenario(benchmark::State& state) {
  const sb::CheckRequest request = embedded_request();
  for (auto _ : state) {
    const sb::CheckResult r = sb::check_scenario(request);
    benchmark::DoNotOptimize(r.report.errors);
  }
}
BENCHMARK(BM_CheckEmbeddedScenario)->Unit(benchmark::kMillisecond);

void BM_CheckLargestWithTenFaults(benchmark::State& state) {
  const sb::CheckRequest request = largest_with_ten_faults();
  int errors = 0;
  for (auto _ : state) {
    const sb::CheckResult r = sb::check_scenario(request);
    errors = r.report.errors;
  }
  state.counters["errors"] = errors;
}
BENCHMARK(BM_CheckLargestWithTenFaults)->Unit(benchmark::kMillisecond)->UseRealTime();

/// 50 scenarios on disk: the embedded line with 50 trains, every fifth one faulty.
const std::vector<sb::FolderScenario>& fifty_scenarios() {
  static const std::vector<sb::FolderScenario> scenarios = [] {
    const auto dir = std::filesystem::temp_directory_path() / "sb-bench-folder";
    std::filesystem::create_directories(dir);
    const sb::CheckRequest embedded = embedded_request();
    std::ofstream(dir / "Firenze_Bologna_linea.txt", std::ios::binary) << embedded.line_text;
    for (int i = 0; i < 50; ++i) {
      std::string train = embedded.train_text;
      if (i % 5 == 0) insert_before(train, "[codici]", "segnale,    1050,   1, 5, 1,  0, 0,    0,  0,0,0, 0\r\n");
      std::ofstream(dir / ("Firenze_Bologna_" + std::to_string(1000 + i) + "-.txt"), std::ios::binary) << train;
    }
    return sb::find_scenarios(dir).scenarios;
  }();
  return scenarios;
}

void BM_CheckFolderOfFifty(benchmark::State& state) {
  const auto& scenarios = fifty_scenarios();
  const auto threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    const auto reports = sb::check_folder(scenarios, sb::kDefaultMaxFaults, threads);
    benchmark::DoNotOptimize(reports.data());
  }
  state.counters["scenarios"] = static_cast<double>(scenarios.size());
}
BENCHMARK(BM_CheckFolderOfFifty)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
