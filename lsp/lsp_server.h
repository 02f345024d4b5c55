#pragma once
// The language server: answers the messages of an editor and publishes the
// diagnostics of the check for the descriptions it has open. It owns no
// input or output: the session feeds it message bodies and sends what it
// returns, and asks it when its next delayed check is due, so that tests
// drive it with a clock of their own and no sleeps. Checks run on a thread
// of their own: a long one never holds up the answers, and one whose text
// changed meanwhile is stopped and its result dropped. `send` is called
// from either thread, never from both at once.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lsp/lsp_server_options.h"

namespace sb {

/// The state the server keeps between messages (lsp/lsp_server_state.h).
struct LanguageServerState;

class LanguageServer {
 public:
  using Send = std::function<void(const std::string& body)>;

  LanguageServer(LanguageServerOptions options, Send send);
  ~LanguageServer();
  LanguageServer(const LanguageServer&) = delete;
  LanguageServer& operator=(const LanguageServer&) = delete;

  /// Handles one message body. A body that is not JSON-RPC gets an error
  /// response; nothing a client sends ends the server but "exit".
  void handle(std::string_view body);
  /// Answers a header the reader refused.
  void refuse_frame(const std::string& fault);
  /// Starts the checks whose delay has passed.
  void run_due();
  /// Waits until no check runs or waits to run, for at most `limit` (tests
  /// and benchmarks); false when the time ran out first.
  bool wait_idle(std::chrono::milliseconds limit);
  /// When the next delayed check is due; nothing when none waits.
  std::optional<LanguageServerOptions::Clock::time_point> next_due() const;

  /// True once "exit" came; the status the program ends with (0 after
  /// "shutdown", 1 without).
  bool exited() const;
  int exit_status() const;

 private:
  std::unique_ptr<LanguageServerState> state_;
};

}  // namespace sb
