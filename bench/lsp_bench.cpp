// The language server: from a didChange of the embedded train description to
// its publishDiagnostics, the delay of typing left out (the server's clock is
// the benchmark's own). Half the changes put a fault in, half take it out, so
// both a clean check and one that builds again after a fault are measured.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "driver/lsp_documents.h"
#include "driver/lsp_server.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"
#include "text/windows1252.h"

namespace {

using Json = nlohmann::json;

std::string notification(const std::string& method, const Json& params) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump();
}

/// A folder with the two embedded descriptions, removed at the end.
struct EmbeddedFolder {
  std::filesystem::path dir;
  EmbeddedFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sb-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    std::ofstream(dir / "Firenze_Bologna_linea.txt", std::ios::binary) << sb::render_fixed_text(sb::line_content());
    std::ofstream(dir / "Firenze_Bologna_1536-.txt", std::ios::binary) << sb::render_fixed_text(sb::train_content());
  }
  ~EmbeddedFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

void BM_LspDidChangeToDiagnostics(benchmark::State& state) {
  const EmbeddedFolder folder;
  const std::string uri = sb::uri_of_path(folder.dir / "Firenze_Bologna_1536-.txt");
  const std::string clean = sb::windows1252_to_utf8(sb::render_fixed_text(sb::train_content()));
  std::string faulty = clean;
  // A second signal on the cell of the one at 2250: error 16, then the check goes on.
  faulty.insert(faulty.find("[codici]"), "segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0\r\n");

  sb::LanguageServerOptions options;
  auto now = sb::LanguageServerOptions::Clock::time_point{};
  options.now = [&now] { return now; };
  int published = 0;
  sb::LanguageServer server(options, [&published](const std::string& body) {
    published += body.find("publishDiagnostics") != std::string::npos ? 1 : 0;
  });
  server.handle(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}}.dump());
  server.handle(
      notification("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", "scenario"}, {"version", 1}, {"text", clean}}}}));
  server.run_due();
  int version = 1;
  for (auto _ : state) {
    ++version;
    server.handle(notification("textDocument/didChange",
                               {{"textDocument", {{"uri", uri}, {"version", version}}},
                                {"contentChanges", Json::array({{{"text", version % 2 ? clean : faulty}}})}}));
    now += options.debounce;  // the typing has stopped
    server.run_due();
  }
  if (published != version) state.SkipWithError("a change was not published");
}
BENCHMARK(BM_LspDidChangeToDiagnostics)->Unit(benchmark::kMillisecond);

}  // namespace
