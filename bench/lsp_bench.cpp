// The language server: from a didChange of the embedded train description to
// its publishDiagnostics, the delay of typing left out (the server's clock is
// the benchmark's own). Half the changes put a fault in, half take it out, so
// both a clean check and one that builds again after a fault are measured.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "lsp/lsp_documents.h"
#include "lsp/lsp_server.h"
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
  std::atomic<int> published = 0;  // the checking thread publishes
  sb::LanguageServer server(options, [&published](const std::string& body) {
    published += body.find("publishDiagnostics") != std::string::npos ? 1 : 0;
  });
  server.handle(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}}.dump());
  server.handle(
      notification("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", "scenario"}, {"version", 1}, {"text", clean}}}}));
  server.run_due();
  server.wait_idle(std::chrono::minutes(1));
  int version = 1;
  for (auto _ : state) {
    ++version;
    server.handle(notification("textDocument/didChange",
                               {{"textDocument", {{"uri", uri}, {"version", version}}},
                                {"contentChanges", Json::array({{{"text", version % 2 ? clean : faulty}}})}}));
    now += options.debounce;  // the typing has stopped
    server.run_due();
    if (!server.wait_idle(std::chrono::minutes(1))) state.SkipWithError("the check did not end");
  }
  if (published != version) state.SkipWithError("a change was not published");
}
BENCHMARK(BM_LspDidChangeToDiagnostics)->Unit(benchmark::kMillisecond);

// The same from a change of the line description alone open: half the changes
// put a board on the cell of a signal of the train file, read from disk, whose
// error is published on the board's line too.
void BM_LspCrossFileChangeToDiagnostics(benchmark::State& state) {
  const EmbeddedFolder folder;
  const std::string uri = sb::uri_of_path(folder.dir / "Firenze_Bologna_linea.txt");
  const std::string clean = sb::windows1252_to_utf8(sb::render_fixed_text(sb::line_content()));
  std::string faulty = clean;
  faulty.replace(faulty.find("indicatori_vmax,  3300,"), 23, "indicatori_vmax,  2250,");

  sb::LanguageServerOptions options;
  auto now = sb::LanguageServerOptions::Clock::time_point{};
  options.now = [&now] { return now; };
  std::atomic<int> echoed = 0;  // the checking thread publishes
  sb::LanguageServer server(options, [&echoed](const std::string& body) {
    echoed += body.find("takes cell 46") != std::string::npos ? 1 : 0;
  });
  server.handle(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}}.dump());
  server.handle(
      notification("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", "scenario"}, {"version", 1}, {"text", clean}}}}));
  server.run_due();
  server.wait_idle(std::chrono::minutes(1));
  int version = 1;
  for (auto _ : state) {
    ++version;
    server.handle(notification("textDocument/didChange",
                               {{"textDocument", {{"uri", uri}, {"version", version}}},
                                {"contentChanges", Json::array({{{"text", version % 2 ? clean : faulty}}})}}));
    now += options.debounce;
    server.run_due();
    if (!server.wait_idle(std::chrono::minutes(1))) state.SkipWithError("the check did not end");
  }
  if (echoed != version / 2) state.SkipWithError("a cross-file fault was not shown on the edited line");
}
BENCHMARK(BM_LspCrossFileChangeToDiagnostics)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

/// A train description of about `megabytes` MB: the embedded one with signal
/// lines added until it is that long (most of them on taken cells: a check
/// finds faults all the way).
std::string large_train(std::size_t megabytes) {
  std::string text = sb::windows1252_to_utf8(sb::render_fixed_text(sb::train_content()));
  const std::size_t at = text.find("[codici]");
  std::string extra;
  for (int i = 0; extra.size() < (megabytes << 20); ++i) {
    extra += "segnale,   " + std::to_string(1050 + 50 * (i % 19000)) + ",   2, 3, 1,  1, 0,    0,  0,0,0, 0\r\n";
  }
  text.insert(at, extra);
  return text;
}

/// A server with a 50 MB train open in a folder of its own (no partner).
struct LargeSession {
  EmbeddedFolder folder;
  std::string uri = sb::uri_of_path(folder.dir / "Grande_1-.txt");
  std::string text = large_train(50);
  int published = 0;
  std::mutex mutex;
  sb::LanguageServer server{sb::LanguageServerOptions{}, [this](const std::string& body) {
                              const std::lock_guard<std::mutex> lock(mutex);
                              published += body.find("publishDiagnostics") != std::string::npos ? 1 : 0;
                            }};

  LargeSession() {
    server.handle(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}}.dump());
  }
  void open() {
    server.handle(notification(
        "textDocument/didOpen",
        {{"textDocument", {{"uri", uri}, {"languageId", "scenario"}, {"version", 1}, {"text", text}}}}));
  }
};

Json request_json(int id, const std::string& method, const Json& params) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

// The didOpen of a 50 MB description on the message thread: the JSON and the text taken in.
void BM_LspOpenLargeDescription(benchmark::State& state) {
  LargeSession session;
  const std::string open = notification(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", session.uri}, {"languageId", "scenario"}, {"version", 1}, {"text", session.text}}}});
  for (auto _ : state) session.server.handle(open);
}
BENCHMARK(BM_LspOpenLargeDescription)->Unit(benchmark::kMillisecond)->Iterations(3);

// The outline of a 50 MB description: it stops after its first few thousand entries.
void BM_LspOutlineOfLargeDescription(benchmark::State& state) {
  LargeSession session;
  session.open();
  const std::string symbols =
      request_json(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", session.uri}}}}).dump();
  for (auto _ : state) session.server.handle(symbols);
}
BENCHMARK(BM_LspOutlineOfLargeDescription)->Unit(benchmark::kMillisecond)->Iterations(3);

// A completion answered while the check of a 50 MB description runs.
void BM_LspAnswerDuringLargeCheck(benchmark::State& state) {
  LargeSession session;
  session.open();
  session.server.run_due();
  const std::string completion = request_json(3, "textDocument/completion",
                                              {{"textDocument", {{"uri", session.uri}}},
                                               {"position", {{"line", 5}, {"character", 0}}}})
                                     .dump();
  for (auto _ : state) session.server.handle(completion);
}
BENCHMARK(BM_LspAnswerDuringLargeCheck)->Unit(benchmark::kMillisecond)->Iterations(20);

// The whole check of a 50 MB description, from its start to its diagnostics (capped by size).
void BM_LspCheckOfLargeDescription(benchmark::State& state) {
  LargeSession session;
  session.open();
  for (auto _ : state) {
    session.server.run_due();
    if (!session.server.wait_idle(std::chrono::minutes(5))) state.SkipWithError("the check did not end");
    state.PauseTiming();
    session.open();  // a new text: checked again next time
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LspCheckOfLargeDescription)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
