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
#include "lsp/lsp_documents.h"
#include "lsp/lsp_server.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"
#include "text/windows1252.h"

namespace {

using Json = nlohmann::json;

std::string page_notification(const std::string& method, const Json& params) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump();
}

/// A folder with a pair of descriptions, removed at the end.
struct PairFolder {
  std::filesystem::path dir;
  PairFolder(const std::string& line, const std::string& train) {
    std::string pattern = (std::filesystem::temp_directory_path() / "sb-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    std::ofstream(dir / "Linea_linea.txt", std::ios::binary) << line;
    std::ofstream(dir / "Linea_1-.txt", std::ios::binary) << train;
  }
  ~PairFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void keystroke_to_page(benchmark::State& state, const std::string& line, const std::string& train) {
  const PairFolder folder(line, train);
  const std::string uri = sb::uri_of_path(folder.dir / "Linea_1-.txt");
  const std::string clean = sb::windows1252_to_utf8(train);
  std::string faulty = clean;
  // A signal on the cell of the first one: error 16, then the check and the page go on.
  const std::size_t first = faulty.find("segnale");
  faulty.insert(first, faulty.substr(first, faulty.find('\n', first) + 1 - first));

  sb::LanguageServerOptions options;
  auto now = sb::LanguageServerOptions::Clock::time_point{};
  options.now = [&now] { return now; };
  options.preview_port = 0;
  sb::LanguageServer server(options, [](const std::string&) {});
  server.handle(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}}.dump());
  server.handle(page_notification(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "scenario"}, {"version", 1}, {"text", clean}}}}));
  server.run_due();
  server.wait_idle(std::chrono::minutes(1));
  int version = 1;
  for (auto _ : state) {
    ++version;
    server.handle(page_notification("textDocument/didChange",
                                    {{"textDocument", {{"uri", uri}, {"version", version}}},
                                     {"contentChanges", Json::array({{{"text", version % 2 ? clean : faulty}}})}}));
    now += options.debounce;
    server.run_due();
    // The worker checks, publishes, then builds and serves the page.
    if (!server.wait_idle(std::chrono::minutes(1))) state.SkipWithError("the page was not built");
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
