// From a keystroke to the page: a didChange of the train description (the
// delay of typing left out) to the preview build of the buffers served by the
// language server's page, for the embedded scenario (goal: 150 ms) and the
// largest (goal: 600 ms). Half the changes put a fault in, half take it out.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/large_scenario.h"
#include "bench/lsp_bench_support.h"
#include "lsp/lsp_server.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"
#include "text/windows1252.h"

namespace {

void keystroke_to_page(benchmark::State& state, const std::string& line, const std::string& train) {
  const sb::bench::DescriptionFolder folder("Linea_linea.txt", line, "Linea_1-.txt", train);
  const std::string clean = sb::windows1252_to_utf8(train);
  std::string faulty = clean;
  // A signal on the cell of the first one: error 16, then the check and the page go on.
  const std::size_t first = faulty.find("segnale");
  faulty.insert(first, faulty.substr(first, faulty.find('\n', first) + 1 - first));

  sb::LanguageServerOptions options;
  options.preview_port = 0;
  sb::bench::SteppedServer server(options, [](const std::string&) {});
  server.open_checked(folder.uri_of("Linea_1-.txt"), clean);
  for (auto _ : state) {
    // The worker checks, publishes, then builds and serves the page.
    if (!server.change_checked(server.version() % 2 ? faulty : clean)) state.SkipWithError("the page was not built");
  }
}

void BM_LspKeystrokeToPageEmbedded(benchmark::State& state) {
  keystroke_to_page(state, sb::render_fixed_text(sb::line_content()), sb::render_fixed_text(sb::train_content()));
}
BENCHMARK(BM_LspKeystrokeToPageEmbedded)->Unit(benchmark::kMillisecond);

void BM_LspKeystrokeToPageLargest(benchmark::State& state) {
  const sb::bench::GeneratedScenario scenario = sb::bench::largest_scenario();
  keystroke_to_page(state, scenario.line, scenario.train);
}
BENCHMARK(BM_LspKeystrokeToPageLargest)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace
