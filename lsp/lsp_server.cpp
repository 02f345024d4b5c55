/*
 * Puts a lock around LanguageServerState: each call takes the state's mutex and forwards, so
 * messages from the session and results landing from the check thread never touch the state at
 * once. wait_idle takes no lock, because a finishing check needs that mutex to land its result.
 */
#include "lsp/lsp_server.h"

#include <algorithm>
#include <mutex>

#include "lsp/lsp_server_state.h"

namespace sb {

using namespace language_server_internals;

LanguageServer::LanguageServer(LanguageServerOptions options, Send send)
    : state_(std::make_unique<LanguageServerState>()) {
  state_->options = std::move(options);
  state_->send = std::move(send);
}

LanguageServer::~LanguageServer() {
  {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    // Marking the server exited and cancelling under the lock makes any check that lands
    // afterwards return without sending anything.
    state_->exited = true;
    for (const std::shared_ptr<CheckTicket>& ticket : state_->in_flight) ticket->cancelled = true;
  }
  state_.reset();  // the worker stops before the documents go
}

void LanguageServer::handle(std::string_view body) {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->handle(body);
}

void LanguageServer::refuse_frame(const std::string& fault) {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->send(dump(error_response(nullptr, kParseError, "bad message header: " + fault)));
}

void LanguageServer::run_due() {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->run_due();
}

bool LanguageServer::wait_idle(std::chrono::milliseconds limit) { return state_->worker.wait_idle(limit); }

std::optional<TimePoint> LanguageServer::next_due() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->pending.empty()) return std::nullopt;
  TimePoint first = TimePoint::max();
  // The earliest due time among all documents waiting to be checked.
  for (const auto& [uri, due] : state_->pending) first = std::min(first, due);
  return first;
}

bool LanguageServer::exited() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->exited;
}

int LanguageServer::exit_status() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  // Status 0 requires "shutdown" to have come before "exit".
  return state_->shut_down ? 0 : 1;
}

}  // namespace sb
