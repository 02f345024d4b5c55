// The preview's request path without sockets: a page's request, as a browser
// sends it, read, checked and answered; and a pipeline of ten in one read.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "preview/preview_exchange.h"

namespace {

// Builds, once for all runs, a GET of the page's JSON carrying every header a browser adds. Its
// cookie holds the same token the site below is built with, and Host and Referer name the same
// address and port.
const std::string& browser_request() {
  static const std::string r =
      "GET /scenario.json HTTP/1.1\r\nHost: 127.0.0.1:8750\r\nConnection: keep-alive\r\n"
      "sec-ch-ua: \"Chromium\";v=\"120\"\r\nsec-ch-ua-mobile: ?0\r\nUser-Agent: Mozilla/5.0 (X11; Linux x86_64) "
      "AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36\r\nsec-ch-ua-platform: \"Linux\"\r\n"
      "Accept: */*\r\nSec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: cors\r\nSec-Fetch-Dest: empty\r\n"
      "Referer: http://127.0.0.1:8750/\r\nAccept-Encoding: gzip, deflate, br\r\nAccept-Language: en-US,en;q=0.9\r\n"
      "Cookie: sb_preview_8750=0123456789abcdef0123456789abcdef\r\n\r\n";
  return r;
}

// Each iteration feeds the bytes to a fresh exchange and counts the answers that next yields until
// it yields none. Any count other than requests marks the run as failed, and a fresh exchange
// keeps one iteration's bytes out of the next.
void answer_all(benchmark::State& state, const std::string& bytes, int requests) {
  const sb::PreviewSite site({"127.0.0.1", 8750}, "0123456789abcdef0123456789abcdef");
  sb::PreviewState served;
  // The served build is made once, outside the timed loop, with 300000 bytes of JSON, and every
  // exchange answers from it.
  auto build = std::make_shared<sb::PreviewBuild>();
  build->json = std::string(300000, 'j');
  served.build = build;
  for (auto _ : state) {
    sb::PreviewExchange exchange;
    exchange.receive(bytes);
    int answered = 0;
    while (auto a = exchange.next(site, served)) {
      benchmark::DoNotOptimize(a->head.data());
      ++answered;
    }
    if (answered != requests) state.SkipWithError("not every request was answered");
  }
  // Items are requests, so the pipeline reports ten per iteration and its rate can be set against
  // the single request's.
  state.SetItemsProcessed(state.iterations() * requests);
}

void BM_PreviewRequestOne(benchmark::State& state) { answer_all(state, browser_request(), 1); }
BENCHMARK(BM_PreviewRequestOne);

void BM_PreviewRequestPipelineOfTen(benchmark::State& state) {
  std::string ten;
  // The ten copies go in back to back and are received in one call, so the exchange must find
  // where each request ends inside one buffer.
  for (int i = 0; i < 10; ++i) ten += browser_request();
  answer_all(state, ten, 10);
}
BENCHMARK(BM_PreviewRequestPipelineOfTen);

}  // namespace
