#pragma once
// The fuzz target of the language server's input: any bytes, cut into reads
// of sizes the input chooses, through the message reader and the server.
// Properties: the messages come out the same whatever the cuts; every
// answer is a JSON-RPC object; the reader never holds more than one message.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/lsp_message.h"
#include "lsp/lsp_server.h"
#include "fuzz/fuzz_harness.h"

namespace sb::fuzz {

/// The largest body the fuzzed reader takes, small so that refusals are reached.
inline constexpr std::size_t kFuzzLargestBody = 1 << 16;

inline std::vector<FramedMessage> framed(std::string_view stream, std::string_view cuts, Faults& f) {
  MessageReader reader(kFuzzLargestBody);
  std::vector<FramedMessage> out;
  std::size_t at = 0;
  std::size_t cut = 0;
  while (at < stream.size()) {
    const std::size_t size = cuts.empty() ? stream.size() : 1 + static_cast<unsigned char>(cuts[cut++ % cuts.size()]);
    reader.feed(stream.substr(at, size));
    at += std::min(size, stream.size() - at);
    while (auto m = reader.next()) out.push_back(std::move(*m));
    detail::expect(f, reader.pending() <= kFuzzLargestBody + kLongestMessageHeader + 64,
                   "the reader holds " + std::to_string(reader.pending()) + " bytes");
  }
  return out;
}

/// Input: one byte n, then n bytes of read sizes, then the stream.
inline Faults run_lsp_messages(std::string_view input) {
  Faults f;
  if (input.empty()) return f;
  const std::size_t n = std::min<std::size_t>(static_cast<unsigned char>(input[0]), input.size() - 1);
  const std::string_view cuts = input.substr(1, n);
  const std::string_view stream = input.substr(1 + n);

  const std::vector<FramedMessage> whole = framed(stream, {}, f);
  const std::vector<FramedMessage> cut = framed(stream, cuts, f);
  bool same = whole.size() == cut.size();
  for (std::size_t i = 0; same && i < whole.size(); ++i) {
    same = whole[i].body == cut[i].body && whole[i].ok() == cut[i].ok();
  }
  detail::expect(f, same, "the messages depend on how the bytes were cut");

  LanguageServerOptions options;
  options.read_partners = false;
  options.preview_on_request = false;
  options.debounce = std::chrono::milliseconds(0);
  LanguageServer server(options, [&f](const std::string& body) {
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    detail::expect(f, answer.is_object() && answer.value("jsonrpc", "") == "2.0", "an answer that is not JSON-RPC");
  });
  for (const FramedMessage& m : cut) {
    if (server.exited()) break;
    if (m.ok()) {
      server.handle(m.body);
    } else {
      server.refuse_frame(m.fault);
    }
    server.run_due();
    detail::expect(f, server.wait_idle(std::chrono::minutes(1)), "a check that does not end");
  }
  return f;
}

}  // namespace sb::fuzz
