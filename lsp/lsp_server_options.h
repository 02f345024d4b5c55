#pragma once
// How a language server is set up: its clock and the delay of typing, how it
// reads files and checks them, and the page of its buffers.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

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

}  // namespace sb
