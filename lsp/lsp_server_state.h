#pragma once
// The language server's state: the documents open in the editor, the checks
// on their way and their results, the requests that wait for them, and how
// each message of the editor changes them. The server guards it with its lock.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/lsp_analysis.h"
#include "lsp/lsp_documents.h"
#include "lsp/lsp_preview.h"
#include "lsp/lsp_server_options.h"
#include "lsp/lsp_text_edit.h"
#include "lsp/lsp_worker.h"

namespace sb {
// Named, not anonymous: the server's state below holds these types, and a
// class seen from several units may not hold a unit's own types.
namespace language_server_internals {

namespace fs = std::filesystem;
using LspJson = nlohmann::json;
using TimePoint = LanguageServerOptions::Clock::time_point;

// JSON-RPC and language-server error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;
constexpr int kRequestCancelled = -32800;

constexpr std::string_view kNoLine = "(no line description)";
constexpr std::string_view kNoTrain = "(no train description)";

/// A fault of a message that ends its handling with an error response.
struct RequestFault {
  int code;
  std::string message;
};

/// One description open in the editor.
struct Document {
  fs::path path;        ///< its file; for a buffer not on disk, its URI as a name
  bool on_disk = true;  ///< false: an untitled buffer, checked alone by its content
  DescriptionFile role = DescriptionFile::kLine;
  std::string editor_text;  ///< as the editor holds it (UTF-8): ranged edits apply to this
  std::shared_ptr<const DescriptionBytes> text;
  std::int64_t version = 0;
  std::uint64_t generation = 0;  ///< which text this is: a check of an older one is dropped
};

/// A request that waits for the check of the text it is about.
struct ParkedRequest {
  std::string method;
  LspJson id;
  std::string uri;
  LspJson params;
};

/// A check on its way: the texts it read, so that a change can stop it and
/// its result can be told current or stale.
struct CheckTicket {
  std::map<std::string, std::uint64_t> generations;  ///< the open documents read, by URI
  std::atomic<bool> cancelled{false};
  bool failed = false;  ///< the check threw (no memory): set on the worker before its result lands
};

/// One half of the pair a check reads: an open buffer's text, a file to read,
/// or the stand-in when there is neither.
struct CheckHalf {
  fs::path path;
  std::shared_ptr<const DescriptionBytes> open_text;
  std::string_view stand_in;
};

/// Everything a check needs, taken while the documents are locked.
struct CheckJob {
  DescriptionPairPaths paths;
  CheckHalf line;
  CheckHalf train;
  std::shared_ptr<CheckTicket> ticket;
};

std::string dump(const LspJson& message);
LspJson error_response(const LspJson& id, int code, const std::string& message);

}  // namespace language_server_internals

struct LanguageServerState {
  using Send = std::function<void(const std::string& body)>;
  using LspJson = language_server_internals::LspJson;
  using TimePoint = language_server_internals::TimePoint;
  using Document = language_server_internals::Document;
  using ParkedRequest = language_server_internals::ParkedRequest;
  using CheckTicket = language_server_internals::CheckTicket;
  using CheckHalf = language_server_internals::CheckHalf;
  using CheckJob = language_server_internals::CheckJob;

  LanguageServerOptions options;
  Send send;
  /// Guards every member below but the worker; held while a message is
  /// handled or a check's result lands, never while a check runs.
  mutable std::mutex mutex;
  bool initialized = false;
  bool shut_down = false;
  bool exited = false;
  std::uint64_t generations = 0;              ///< texts seen so far, to number the next
  std::map<std::string, Document> documents;  ///< by URI
  std::map<std::string, TimePoint> pending;   ///< URIs whose check waits, and until when
  std::map<std::string, std::shared_ptr<const DescriptionAnalysis>> analyses;  ///< by URI
  std::vector<std::shared_ptr<CheckTicket>> in_flight;
  std::vector<ParkedRequest> parked;
  std::uint64_t shown_documents = 0;       ///< requests to show a line sent to the editor
  std::unique_ptr<EditorPreview> preview;  ///< the page of the buffers, when asked for
  CheckWorker worker;                      ///< last: destroyed first, while its jobs can still land

  void reply(const LspJson& id, LspJson result);
  void notify(const char* method, LspJson params);
  const Document* open_at(const std::filesystem::path& path) const;
  std::string uri_at(const std::filesystem::path& path) const;
  LspJson lsp_diagnostic(const Diagnostic& d, const DescriptionAnalysis& a) const;
  static DescriptionPairPaths alone(const Document& document);

  /// True when a check on its way reads the text `uri` has now.
  bool covered(const std::string& uri) const;
  bool current(const std::string& uri) const;
  CheckHalf half_at(const std::filesystem::path& path, std::string_view stand_in, CheckTicket& ticket) const;

  /// Hands the check of the pair `uri` belongs to to the worker.
  void start_check(const std::string& uri);

  /// The text of one half, read on the worker: a file gone since it was found is replaced by the stand-in.
  DescriptionBytes text_of(const CheckHalf& half) const;

  /// Runs on the worker, without the lock.
  void run_check(const CheckJob& job);

  /// Publishes a finished check, unless a text it read changed meanwhile;
  /// true when it did.
  bool land(const CheckJob& job, std::shared_ptr<const DescriptionAnalysis> analysis);
  void publish(const std::shared_ptr<const DescriptionAnalysis>& analysis);
  static std::uint64_t last_generation(const DescriptionAnalysis& analysis);

  /// Answers the requests whose check has landed, and makes sure a check
  /// comes for each of the others.
  void answer_parked();

  /// Stops the checks that read `uri`: their result can no longer be shown.
  void cancel_checks_of(const std::string& uri);
  void set_text(Document& document, std::string editor_text);
  void open(const LspJson& params);

  /// One entry of contentChanges: the whole text, or a range and its new text.
  struct ContentChange {
    std::optional<std::pair<EditorPosition, EditorPosition>> range;
    std::string text;
  };

  void change(const LspJson& params);
  void save(const LspJson& params);
  void close(const LspJson& params);

  /// The position of a request: its line (1-based) and editor column.
  static std::pair<int, int> position_of(const LspJson& params);

  /// The lines (0-based, inclusive) a range touches: one that ends at the
  /// start of a line leaves that line out.
  static std::pair<int, int> lines_in(const LspJson& range);

  /// The byte column (1-based) of an editor column on a line of a document.
  static int column_in(const Document& document, int line, int character);

  /// A request about the build (a hover, hints, fixes, a definition, a
  /// layout) needs the build of the text as it is now: it waits for its check.
  std::optional<LspJson> after_check(const std::string& method, const LspJson& id, const LspJson& params);

  /// The answer to a request about the build, once the build is current.
  LspJson answer_now(const std::string& method, const LspJson& params) const;
  LspJson hover_now(const LspJson& params) const;
  LspJson completion(const LspJson& params);
  LspJson symbols(const LspJson& params);
  LspJson tokens(const LspJson& params) const;
  void cancel_request(const LspJson& params);

  /// Starts the page of the buffers on `port`, and tells the editor where it is.
  void start_preview(int port);

  /// A click on the page: asks the editor to show that line of a description.
  void show_line(const std::filesystem::path& file, int line);

  /// The preview port the server was started with, or the one the editor asks for.
  std::optional<int> preview_port_of(const LspJson& params) const;

  /// Handles a request (it has an id) or a notification; throws RequestFault.
  /// Nothing: the answer comes later.
  std::optional<LspJson> dispatch(const std::string& method, const LspJson& id, const LspJson& params, bool request);
  void handle(std::string_view body);
  void run_due();
};

}  // namespace sb
