// One build of the preview, from two description texts to the JSON the page
// loads: the server's share of the time from a save to the page drawn again.

#include <benchmark/benchmark.h>

#include "preview/preview_build.h"
#include "large_scenario.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"

namespace {

void run(benchmark::State& state, const sb::PreviewRequest& request, const sb::DescriptionPair& sources) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const sb::PreviewBuild b = sb::build_preview(request, sources, 1);
    bytes = b.json.size();
    benchmark::DoNotOptimize(b.json.data());
  }
  state.counters["json_kb"] = static_cast<double>(bytes) / 1024.0;
}

void BM_PreviewBuildEmbedded(benchmark::State& state) {
  const sb::PreviewRequest request{"Firenze_Bologna_linea.txt", "Firenze_Bologna_1536-.txt", "Firenze_Bologna", "1536",
                                   std::nullopt};
  run(state, request,
      {request.line_file, request.train_file, sb::render_fixed_text(sb::line_content()),
       sb::render_fixed_text(sb::train_content())});
}
BENCHMARK(BM_PreviewBuildEmbedded)->Unit(benchmark::kMillisecond);

void BM_PreviewBuildLargest(benchmark::State& state) {
  const sb::bench::GeneratedScenario scenario = sb::bench::largest_scenario();
  const sb::PreviewRequest request{"Grande_linea.txt", "Grande_9000-.txt", "Grande", "9000", std::nullopt};
  run(state, request, {request.line_file, request.train_file, scenario.line, scenario.train});
}
BENCHMARK(BM_PreviewBuildLargest)->Unit(benchmark::kMillisecond);

// The largest with ten faults: the check leaves each faulty line out and the
// page gets the recovered build, with the left-out lines marked (goal 300 ms).
void BM_PreviewBuildLargestWithTenFaults(benchmark::State& state) {
  const sb::bench::GeneratedScenario scenario = sb::bench::largest_scenario_with_ten_faults();
  const sb::PreviewRequest request{"Grande_linea.txt", "Grande_9000-.txt", "Grande", "9000", std::nullopt};
  run(state, request, {request.line_file, request.train_file, scenario.line, scenario.train});
}
BENCHMARK(BM_PreviewBuildLargestWithTenFaults)->Unit(benchmark::kMillisecond);

}  // namespace
