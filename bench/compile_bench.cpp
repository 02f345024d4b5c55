// Time of the compile step of the embedded scenario, from the two description
// files to the three binary files, all in memory.

#include <benchmark/benchmark.h>

#include "compiler/compile_step.h"
#include "model/model.h"
#include "platform/folder.h"
#include "source/line_content.h"
#include "source/train_content.h"

namespace {

void BM_CompileEmbeddedScenario(benchmark::State& state) {
  const sb::ScenarioIdentity id = sb::embedded_identity();
  sb::MemoryFolder sources;
  sb::dati_linea(sources, id);
  sb::dati_treno(sources, id);
  std::int64_t bytes = 0;
  for (auto _ : state) {
    sb::MemoryFolder folder = sources;
    sb::ScenarioModel model;
    model.identity = id;
    sb::memorizza_percorso(model, 1, folder);
    for (const auto& [name, content] : folder.files()) bytes += static_cast<std::int64_t>(content.size());
    benchmark::DoNotOptimize(model.error_code);
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CompileEmbeddedScenario)->Unit(benchmark::kMillisecond);

}  // namespace
