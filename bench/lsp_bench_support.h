#pragma once
// What the language server's benchmarks share: the messages an editor sends,
// a folder of their own holding a pair of descriptions, and a server on the
// benchmark's own clock with one description open and checked, so that the
// delay of typing is left out of what is measured.

#include <chrono>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/lsp_server.h"

namespace sb::bench {

/// A JSON-RPC notification and request as an editor sends them.
std::string lsp_notification(const std::string& method, const nlohmann::json& params);
std::string lsp_request(int id, const std::string& method, const nlohmann::json& params);
/// The didOpen of `text` (UTF-8) at `uri`, as version 1.
std::string lsp_did_open(const std::string& uri, const std::string& text);

/// A temporary folder holding a line and a train description, removed at the end.
class DescriptionFolder {
 public:
  DescriptionFolder(const std::string& line_file, const std::string& line_text, const std::string& train_file,
                    const std::string& train_text);
  /// The embedded descriptions, under their own names.
  DescriptionFolder();
  ~DescriptionFolder();
  DescriptionFolder(const DescriptionFolder&) = delete;
  DescriptionFolder& operator=(const DescriptionFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::string uri_of(const std::string& file) const;

 private:
  std::filesystem::path dir_;
};

/// A language server whose clock moves only when the benchmark says so,
/// initialized; `open_checked` opens a description and waits for its check.
class SteppedServer {
 public:
  SteppedServer(LanguageServerOptions options, LanguageServer::Send send);
  SteppedServer(const SteppedServer&) = delete;
  SteppedServer& operator=(const SteppedServer&) = delete;

  /// Opens `text` (UTF-8) at `uri` and runs its check to its end.
  void open_checked(const std::string& uri, const std::string& text);
  /// Replaces the open text, lets the typing delay pass and runs the check
  /// (and whatever follows it) to its end; false when it did not end within a minute.
  bool change_checked(const std::string& text);
  /// The versions sent so far, the didOpen's included.
  int version() const { return version_; }

 private:
  LanguageServerOptions::Clock::time_point now_{};
  std::chrono::milliseconds debounce_;
  LanguageServer server_;
  std::string uri_;
  int version_ = 0;
};

}  // namespace sb::bench
