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

#include "analysis/check_scenario.h"

namespace sb {

struct LanguageServerOptions {
  using Clock = std::chrono::steady_clock;
  /// How long the server waits after a change for the typing to stop before
  /// it checks; opening and saving check at once.
  std::chrono::milliseconds debounce{50};
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  /// Reads a partner description that is not open in the editor; throws
  /// PlatformFailure when it cannot.
  std::function<std::string(const std::filesystem::path&)> read_file;
  /// False: each file is checked alone, its partner never looked for on disk
  /// (for a fuzz target, which must not wander the file system).
  bool read_partners = true;
  std::string version = "1.0.0";
  /// The check the server runs; check_scenario unless a test puts a slower one in its place.
  std::function<CheckResult(const CheckRequest&)> check;
  /// The text a check reads in full after each change: a larger pair of
  /// descriptions is checked for fewer faults (`check --max`), one at least,
  /// so that a check stays within a few seconds.
  std::size_t checked_bytes = std::size_t{128} << 20;
  /// Serve the preview page of the buffers as typed on this port of
  /// 127.0.0.1 (0: any free one); the editor may also ask for it with the
  /// initialization option `previewPort`.
  std::optional<int> preview_port;
  /// False: the editor's `previewPort` is not heeded (a fuzz target opens no socket).
  bool preview_on_request = true;
};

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
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sb
