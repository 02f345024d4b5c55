/*
 * Helpers that build JSON-RPC messages, make a temporary folder holding both embedded
 * descriptions, and drive a language server on a clock the benchmark moves itself. A SteppedServer
 * is initialised on construction; open_checked must come before change_checked, which sends the
 * document's next version. Moving the clock by the debounce interval makes each pending check due
 * at once.
 */
#include "bench/lsp_bench_support.h"

#include <cstdlib>
#include <fstream>
#include <utility>

#include "lsp/lsp_documents.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"

namespace sb::bench {

using Json = nlohmann::json;

std::string lsp_notification(const std::string& method, const Json& params) {
  // dump gives compact JSON text, the form handle takes.
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump();
}

std::string lsp_request(int id, const std::string& method, const Json& params) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump();
}

// Version 1 matches the counter that open_checked resets.
std::string lsp_did_open(const std::string& uri, const std::string& text) {
  return lsp_notification(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "scenario"}, {"version", 1}, {"text", text}}}});
}

DescriptionFolder::DescriptionFolder(const std::string& line_file, const std::string& line_text,
                                     const std::string& train_file, const std::string& train_text) {
  // mkdtemp replaces the XXXXXX in place, giving each instance its own folder; failure aborts.
  std::string pattern = (std::filesystem::temp_directory_path() / "sb-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  dir_ = pattern;
  std::ofstream(dir_ / line_file, std::ios::binary) << line_text;
  std::ofstream(dir_ / train_file, std::ios::binary) << train_text;
}

DescriptionFolder::DescriptionFolder()
    : DescriptionFolder("Firenze_Bologna_linea.txt", render_fixed_text(line_content()), "Firenze_Bologna_1536-.txt",
                        render_fixed_text(train_content())) {}

// The error_code overload keeps a failed removal from throwing out of the destructor.
DescriptionFolder::~DescriptionFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string DescriptionFolder::uri_of(const std::string& file) const { return uri_of_path(dir_ / file); }

namespace {

LanguageServerOptions on_clock(LanguageServerOptions options, LanguageServerOptions::Clock::time_point* now) {
  // The server reads the time through this pointer on every call, so it sees each change to now_.
  options.now = [now] { return *now; };
  return options;
}

}  // namespace

SteppedServer::SteppedServer(LanguageServerOptions options, LanguageServer::Send send)
    : debounce_(options.debounce), server_(on_clock(std::move(options), &now_), std::move(send)) {
  server_.handle(lsp_request(1, "initialize", Json::object()));
}

void SteppedServer::open_checked(const std::string& uri, const std::string& text) {
  uri_ = uri;
  version_ = 1;
  server_.handle(lsp_did_open(uri, text));
  server_.run_due();
  // Waits for the first check to finish before any change, ignoring whether it ended within the
  // minute.
  server_.wait_idle(std::chrono::minutes(1));
}

bool SteppedServer::change_checked(const std::string& text) {
  ++version_;
  server_.handle(lsp_notification("textDocument/didChange", {{"textDocument", {{"uri", uri_}, {"version", version_}}},
                                                             {"contentChanges", Json::array({{{"text", text}}})}}));
  // Advancing by exactly the debounce interval makes the pending check due, so run_due starts it;
  // the result says whether it ended within a minute.
  now_ += debounce_;  // the typing has stopped
  server_.run_due();
  return server_.wait_idle(std::chrono::minutes(1));
}

}  // namespace sb::bench
