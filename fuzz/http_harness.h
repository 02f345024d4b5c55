#pragma once
// The fuzz target of the preview's request path: any bytes as sent on one
// connection, cut into reads of sizes the input chooses, through the request
// reader, the checks and the routes. Properties: the answers are the same
// whatever the cuts; every answer is whole and well formed, its length true;
// the build is only ever sent with a 200; a refused request ends the
// exchange; the exchange never holds more than the header limit and a read.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "preview/preview_exchange.h"
#include "fuzz/fuzz_harness.h"

namespace sb::fuzz {

/// Small bounds, so that every refusal is within reach of short inputs.
inline HttpLimits fuzz_http_limits() { return {512, 16, 256}; }

/// The token and the build the fuzzed site serves.
inline constexpr std::string_view kFuzzToken = "f00d";
inline constexpr std::string_view kFuzzBuildJson = "{\"fuzz-build\":1}";

namespace detail {

inline void check_answer(const HttpAnswer& a, Faults& f) {
  const std::string_view body = a.body.empty() ? std::string_view(a.own_body) : a.body;
  expect(f, a.head.rfind("HTTP/1.1 ", 0) == 0 && a.head.size() > 12, "an answer without a status line");
  expect(f, a.head.size() >= 4 && a.head.compare(a.head.size() - 4, 4, "\r\n\r\n") == 0,
         "an answer head that does not end with a blank line");
  expect(f, one_of(a.status, {200, 400, 403, 404, 405, 413, 431}), "status " + std::to_string(a.status));
  expect(f, a.head.compare(9, 3, std::to_string(a.status)) == 0, "a status line that is not the status");
  if (!a.event_stream) {
    const std::size_t at = a.head.find("Content-Length: ");
    expect(f, at != std::string::npos, "an answer without a length");
    if (at != std::string::npos && !body.empty()) {
      expect(f, a.head.compare(at + 16, std::to_string(body.size()).size() + 2, std::to_string(body.size()) + "\r\n") == 0,
             "a length that is not the body's");
    }
  }
  if (a.status != 200) {
    expect(f, body.find(kFuzzBuildJson) == std::string_view::npos, "the build sent with status " + std::to_string(a.status));
  }
  if (a.status == 400 || a.status == 413 || a.status == 431) expect(f, a.close, "a refusal that keeps the connection");
}

/// Every answer's bytes, in order.
inline std::string exchange_bytes(std::string_view stream, std::string_view cuts, Faults& f) {
  static const PreviewSite site({"127.0.0.1", 8750}, std::string(kFuzzToken));
  PreviewState state;
  auto build = std::make_shared<PreviewBuild>();
  build->number = 1;
  build->hash = "0123456789ab";
  build->json = std::string(kFuzzBuildJson);
  state.build = build;

  const HttpLimits limits = fuzz_http_limits();
  PreviewExchange exchange(limits);
  std::string out;
  std::size_t at = 0, cut = 0;
  while (at < stream.size() && !exchange.ended()) {
    const std::size_t size = cuts.empty() ? stream.size() : 1 + static_cast<unsigned char>(cuts[cut++ % cuts.size()]);
    exchange.receive(stream.substr(at, size));
    at += std::min(size, stream.size() - at);
    while (auto a = exchange.next(site, state)) {
      check_answer(*a, f);
      out += a->head;
      out += a->body.empty() ? std::string_view(a->own_body) : a->body;
      if (a->event_stream) {
        expect(f, exchange.ended(), "an event stream that reads further requests");
        return out;
      }
    }
    expect(f, exchange.held() <= limits.header_bytes + size,
           "the exchange holds " + std::to_string(exchange.held()) + " bytes");
  }
  expect(f, !exchange.next(site, state) || !exchange.ended(), "an answer after the exchange ended");
  return out;
}

}  // namespace detail

/// Input: one byte n, then n bytes of read sizes, then the bytes of the connection.
inline Faults run_preview_requests(std::string_view input) {
  Faults f;
  if (input.empty()) return f;
  const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(input[0]), input.size() - 1);
  const std::string_view cuts = input.substr(1, n);
  const std::string_view stream = input.substr(1 + n);
  const std::string whole = detail::exchange_bytes(stream, {}, f);
  const std::string cut = detail::exchange_bytes(stream, cuts, f);
  detail::expect(f, whole == cut, "the answers change with the cuts of the bytes");
  return f;
}

}  // namespace sb::fuzz
