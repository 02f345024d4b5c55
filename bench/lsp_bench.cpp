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

#include "bench/lsp_bench_support.h"
#include "lsp/lsp_server.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"
#include "text/windows1252.h"

namespace {

using Json = nlohmann::json;
using sb::bench::DescriptionFolder;
using sb::bench::lsp_did_open;
using sb::bench::lsp_notification;
using sb::bench::lsp_request;
using sb::bench::SteppedServer;

void BM_LspDidChangeToDiagnostics(benchmark::State& state) {
  const DescriptionFolder folder;
  const std::string uri = folder.uri_of("Firenze_Bologna_1536-.txt");
  const std::string clean = sb::windows1252_to_utf8(sb::render_fixed_text(sb::train_content()));
  std::string faulty = clean;
  // A second signal on the cell of the one at 2250: error 16, then the check goes on.
  faulty.insert(faulty.find("[codici]"), "segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0\r\n");

  std::atomic<int> published = 0;  // the checking thread publishes
  SteppedServer server({}, [&published](const std::string& body) {
    published += body.find("publishDiagnostics") != std::string::npos ? 1 : 0;
  });
  server.open_checked(uri, clean);
  for (auto _ : state) {
    if (!server.change_checked(server.version() % 2 ? faulty : clean)) state.SkipWithError("the check did not end");
  }
  if (published != server.version()) state.SkipWithError("a change was not published");
}
BENCHMARK(BM_LspDidChangeToDiagnostics)->Unit(benchmark::kMillisecond);

// The same from a change of the line description alone open: half the changes
// put a board on the cell of a signal of the train file, read from disk, whose
// error is published on the board's line too.
void BM_LspCrossFileChangeToDiagnostics(benchmark::State& state) {
  const DescriptionFolder folder;
  const std::string uri = folder.uri_of("Firenze_Bologna_linea.txt");
  const std::string clean = sb::windows1252_to_utf8(sb::render_fixed_text(sb::line_content()));
  std::string faulty = clean;
  faulty.replace(faulty.find("indicatori_vmax,  3300,"), 23, "indicatori_vmax,  2250,");

  std::atomic<int> echoed = 0;  // the checking thread publishes
  SteppedServer server(
      {}, [&echoed](const std::string& body) { echoed += body.find("takes cell 46") != std::string::npos ? 1 : 0; });
  server.open_checked(uri, clean);
  for (auto _ : state) {
    if (!server.change_checked(server.version() % 2 ? faulty : clean)) state.SkipWithError("the check did not end");
  }
  if (echoed != server.version() / 2) state.SkipWithError("a cross-file fault was not shown on the edited line");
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
  DescriptionFolder folder;
  std::string uri = folder.uri_of("Grande_1-.txt");
  std::string text = large_train(50);
  int published = 0;
  std::mutex mutex;
  sb::LanguageServer server{sb::LanguageServerOptions{}, [this](const std::string& body) {
                              const std::lock_guard<std::mutex> lock(mutex);
                              published += body.find("publishDiagnostics") != std::string::npos ? 1 : 0;
                            }};

  LargeSession() { server.handle(lsp_request(1, "initialize", Json::object())); }
  void open() { server.handle(lsp_did_open(uri, text)); }
};

// The didOpen of a 50 MB description on the message thread: the JSON and the text taken in.
void BM_LspOpenLargeDescription(benchmark::State& state) {
  LargeSession session;
  const std::string open = lsp_did_open(session.uri, session.text);
  for (auto _ : state) session.server.handle(open);
}
BENCHMARK(BM_LspOpenLargeDescription)->Unit(benchmark::kMillisecond)->Iterations(3);

// The outline of a 50 MB description: it stops after its first few thousand entries.
void BM_LspOutlineOfLargeDescription(benchmark::State& state) {
  LargeSession session;
  session.open();
  const std::string symbols = lsp_request(2, "textDocument/documentSymbol", {{"textDocument", {{"uri", session.uri}}}});
  for (auto _ : state) session.server.handle(symbols);
}
BENCHMARK(BM_LspOutlineOfLargeDescription)->Unit(benchmark::kMillisecond)->Iterations(3);

// A completion answered while the check of a 50 MB description runs.
void BM_LspAnswerDuringLargeCheck(benchmark::State& state) {
  LargeSession session;
  session.open();
  session.server.run_due();
  const std::string completion =
      lsp_request(3, "textDocument/completion",
                  {{"textDocument", {{"uri", session.uri}}}, {"position", {{"line", 5}, {"character", 0}}}});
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
