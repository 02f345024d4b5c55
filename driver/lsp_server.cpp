/*
 * Takes JSON-RPC message bodies through handle, dispatches them by method, and writes every reply
 * and notification through the Send callback. Open documents are kept by URI. Open, save and close
 * schedule a check of a URI in `pending` for now, and edits schedule one for now plus the
 * debounce. run_due performs the checks that are due: each analyses the line/train pair a document
 * belongs to and publishes diagnostics for every open file of that pair. Hover and completion
 * first run any check still waiting for their document; symbols read only the buffer text.
 */
#include "driver/lsp_server.h"

#include <algorithm>
#include <map>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/check_scenario.h"
#include "driver/compile_scenario.h"
#include "driver/lsp_analysis.h"
#include "driver/lsp_documents.h"
#include "views/diagnostic.h"
#include "views/editor_fields.h"
#include "views/editor_hover.h"
#include "views/editor_outline.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using TimePoint = LanguageServerOptions::Clock::time_point;

// JSON-RPC and language-server error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
// The language-server code for any message other than initialize or exit that arrives before
// initialize.
constexpr int kServerNotInitialized = -32002;

// Used in place of a file name for a half the pair does not have, both in the check request and in
// diagnostics.
constexpr std::string_view kNoLine = "(no line description)";
constexpr std::string_view kNoTrain = "(no train description)";

/// A fault of a message that ends its handling with an error response.
struct RequestFault {
  int code;
  std::string message;
};

/// One description open in the editor.
struct Document {
  fs::path path;
  // Set by role_of from the path and the opened text; it is not recomputed on later edits.
  DescriptionFile role = DescriptionFile::kLine;
  DescriptionBytes text;
  // Echoed in publishDiagnostics; a non-integer version on open is stored as 0.
  std::int64_t version = 0;
};

// Compact output without ASCII escaping, and invalid UTF-8 is replaced with U+FFFD rather than
// making dump throw.
std::string dump(const Json& message) { return message.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json error_response(const Json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// A missing key or a non-object parent raises InvalidParams; handle turns it into an error
// response for requests and drops it for notifications.
const Json& member(const Json& object, const char* key) {
  if (!object.is_object() || !object.contains(key))
    throw RequestFault{kInvalidParams, std::string("missing '") + key + "'"};
  return object.at(key);
}

std::string string_member(const Json& object, const char* key) {
  const Json& value = member(object, key);
  if (!value.is_string()) throw RequestFault{kInvalidParams, std::string("'") + key + "' is not a string"};
  return value.get<std::string>();
}

int int_member(const Json& object, const char* key) {
  const Json& value = member(object, key);
  // Only 0 to 2^30 passes, so the +1 that position_of adds can never overflow an int.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 1 << 30) {
    throw RequestFault{kInvalidParams, std::string("'") + key + "' is not a line or column number"};
  }
  return value.get<int>();
}

Json position_json(int line, int character) { return {{"line", line}, {"character", character}}; }

Json range_json(int line, int start, int end) {
  // The end is clamped to the start so a range never runs backwards: start 5, end 3 gives 5 to 5.
  return {{"start", position_json(line, start)}, {"end", position_json(line, std::max(start, end))}};
}

Json capabilities() {
  // Change kind 1 is full-document sync, which is why change() reads only the whole text of the
  // last change; with no trigger characters, completion is only given when the client asks for it.
  return {{"textDocumentSync", {{"openClose", true}, {"change", 1}, {"save", {{"includeText", false}}}}},
          {"hoverProvider", true},
          {"completionProvider", {{"triggerCharacters", Json::array()}, {"resolveProvider", false}}},
          {"documentSymbolProvider", true}};
}

}  // namespace

struct LanguageServer::State {
  LanguageServerOptions options;
  Send send;
  bool initialized = false;
  bool shut_down = false;
  bool exited = false;
  std::map<std::string, Document> documents;  ///< by URI
  // A URI stays here until its check runs; check erases the entries of every open file it
  // publishes for.
  std::map<std::string, TimePoint> pending;   ///< URIs whose check waits, and until when
  std::map<std::string, std::shared_ptr<const DescriptionAnalysis>> analyses;  ///< by URI

  void reply(const Json& id, Json result) {
    send(dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
  }
  void notify(const char* method, Json params) {
    send(dump({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
  }

  // Linear search in URI order; if two URIs map to the same path, the first one wins.
  const Document* open_at(const fs::path& path) const {
    for (const auto& [uri, document] : documents) {
      if (document.path == path) return &document;
    }
    return nullptr;
  }

  std::string uri_at(const fs::path& path) const {
    for (const auto& [uri, document] : documents) {
      if (document.path == path) return uri;
    }
    // A file that is not open gets the URI built from its path, so related locations can still
    // point at it.
    return uri_of_path(path);
  }

  /// The text of one half of a pair: the open buffer, the file on disk, or the stand-in.
  DescriptionBytes half(const fs::path& path, std::string_view stand_in) const {
    // An empty path means the pair has no such half, so the check sees the stand_in text.
    if (path.empty()) return {std::string(stand_in), false};
    // An open buffer wins over the disk, so unsaved edits of the partner are checked too.
    if (const Document* open = open_at(path)) return open->text;
    try {
      // options.read_file, when set, is used instead of read_input.
      return {options.read_file ? options.read_file(path) : read_input(path.string()), false};
    } catch (const std::exception&) {
      return {std::string(stand_in), false};  // gone since it was found: check the open half alone
    }
  }

  // Converts the 1-based byte position of a diagnostic into a 0-based line and editor columns,
  // folding notes that have no location into the message.
  Json lsp_diagnostic(const Diagnostic& d, const DescriptionAnalysis& a) const {
    const DescriptionFile file = a.file_named(d.file);
    const std::string_view line_text = line_of(a.bytes(file), d.line.value_or(1));
    const bool utf8 = a.utf8(file);
    // A missing line or a line of 0 both map to the editor's first line.
    const int line = std::max(d.line.value_or(1), 1) - 1;
    const int start = d.column ? editor_column(line_text, *d.column, utf8) : 0;
    const int end = d.end_column ? editor_column(line_text, *d.end_column, utf8)
                                 : editor_column(line_text, static_cast<int>(line_text.size()) + 1, utf8);
    std::string message = d.message;
    Json related = Json::array();
    for (const DiagnosticNote& note : d.notes) {
      if (note.verbose) continue;  // how the check got here, not what the fault is
      const DescriptionFile noted = a.file_named(note.file);
      // A note with a line in a file that has a path becomes related information at column 0 of
      // that line; any other note becomes a "note:" line of the message.
      if (note.line && noted != DescriptionFile::kNone && !a.path(noted).empty()) {
        related.push_back({{"location", {{"uri", uri_at(a.path(noted))}, {"range", range_json(*note.line - 1, 0, 0)}}},
                           {"message", note.message}});
      } else {
        message += "\nnote: " + note.message;
      }
    }
    if (!d.help.empty()) message += "\nhelp: " + d.help;
    Json result = {{"range", range_json(line, start, end)},
                   {"severity", d.severity == Severity::kError ? 1 : 2},
                   {"code", d.code},
                   {"source", "scenario_builder"},
                   {"message", message}};
    if (!related.empty()) result["relatedInformation"] = std::move(related);
    return result;
  }

  static DescriptionPairPaths alone(const Document& document) {
    DescriptionPairPaths paths;
    // Without partner reading the identity is fixed, and the other half stays empty so that half()
    // supplies its text.
    paths.identity = {"Scenario", "1"};
    (document.role == DescriptionFile::kLine ? paths.line : paths.train) = document.path;
    return paths;
  }

  /// Checks the pair `uri` belongs to and publishes the diagnostics of every open file of it.
  void check(const std::string& uri) {
    const auto found = documents.find(uri);
    if (found == documents.end()) return;
    const Document& document = found->second;
    const DescriptionPairPaths paths =
        options.read_partners
            ? pair_of(document.path, document.role, [this](const fs::path& p) { return open_at(p) != nullptr; })
            : alone(document);
    auto analysis = std::make_shared<DescriptionAnalysis>();
    analysis->line_path = paths.line;
    analysis->train_path = paths.train;
    analysis->line = half(paths.line, stand_in_line());
    // A missing line half is checked with stand_in_line(); a missing train half is checked with
    // empty text.
    analysis->train = half(paths.train, "");
    analysis->line_name = paths.line.empty() ? std::string(kNoLine) : paths.line.string();
    analysis->train_name = paths.train.empty() ? std::string(kNoTrain) : paths.train.string();
    CheckRequest request;
    request.identity = paths.identity;
    request.line_text = analysis->line.bytes;
    request.train_text = analysis->train.bytes;
    request.line_file = analysis->line_name;
    request.train_file = analysis->train_name;
    request.route_plan = false;  // the editor shows no route plan
    analysis->check = check_scenario(request);

    // Both halves share one analysis, so a later hover on the partner needs no new check, and
    // erasing the partner's pending entry spares it a second check.
    for (const fs::path& path : {paths.line, paths.train}) {
      if (path.empty()) continue;
      const std::string at = uri_at(path);
      const auto open = documents.find(at);
      if (open == documents.end()) continue;
      pending.erase(at);
      analyses[at] = analysis;
      const DescriptionFile file = analysis->file_named(path.string());
      Json diagnostics = Json::array();
      // A diagnostic is published on the file it names; with no file, or a file that has no path,
      // it goes only to the document that asked for the check.
      for (const Diagnostic& d : analysis->check.report.diagnostics) {
        const DescriptionFile of = analysis->file_named(d.file);
        // A fault of no file (or of a stand-in) lies on the file that was changed.
        const bool here = of == file || ((of == DescriptionFile::kNone || analysis->path(of).empty()) && at == uri);
        if (here) diagnostics.push_back(lsp_diagnostic(d, *analysis));
      }
      notify("textDocument/publishDiagnostics",
             {{"uri", at}, {"version", open->second.version}, {"diagnostics", std::move(diagnostics)}});
    }
  }

  void open(const Json& params) {
    const Json& item = member(params, "textDocument");
    const std::string uri = string_member(item, "uri");
    const std::optional<fs::path> path = path_of_uri(uri);
    // Such a URI is not stored at all, so its later change, hover or close messages find nothing
    // and are ignored.
    if (!path) return;  // an unsaved buffer or another scheme: nothing on disk to pair it with
    // Opening a URI again replaces its stored text, role and version.
    Document& document = documents[uri];
    document.path = *path;
    document.text = description_bytes(string_member(item, "text"));
    document.role = role_of(*path, document.text.bytes);
    const Json& version = member(item, "version");
    document.version = version.is_number_integer() ? version.get<std::int64_t>() : 0;
    // A freshly opened file is due at once, without the debounce.
    pending[uri] = options.now();
  }

  void change(const Json& params) {
    const Json& item = member(params, "textDocument");
    const auto found = documents.find(string_member(item, "uri"));
    if (found == documents.end()) return;
    const Json& changes = member(params, "contentChanges");
    // An empty or non-array change list leaves the text and the scheduled check as they were.
    if (!changes.is_array() || changes.empty()) return;
    found->second.text = description_bytes(string_member(changes.back(), "text"));  // full text only
    // A missing or non-integer version keeps the previous one.
    if (item.contains("version") && item["version"].is_number_integer()) {
      found->second.version = item["version"].get<std::int64_t>();
    }
    // Each edit pushes the due time back, so a burst of typing ends in one check after the last
    // keystroke.
    pending[found->first] = options.now() + options.debounce;
  }

  void save(const Json& params) {
    const std::string uri = string_member(member(params, "textDocument"), "uri");
    // The save carries no text, and the buffer already holds what was saved, so only a prompt
    // check is scheduled.
    if (documents.count(uri) != 0) pending[uri] = options.now();
  }

  void close(const Json& params) {
    const std::string uri = string_member(member(params, "textDocument"), "uri");
    const auto found = documents.find(uri);
    if (found == documents.end()) return;
    const fs::path path = found->second.path;
    documents.erase(found);
    pending.erase(uri);
    analyses.erase(uri);
    // An empty list clears the closed file's markers in the editor.
    notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", Json::array()}});
    // The partner now reads this file from disk, as saved.
    for (const auto& [other, document] : documents) {
      // Every open document in the same folder is rechecked, not only the partner, since it now
      // reads this file from disk.
      if (document.path.parent_path() == path.parent_path()) pending[other] = options.now();
    }
  }

  /// The analysis of an open document, checked first when a check of it waits.
  std::pair<const Document*, std::shared_ptr<const DescriptionAnalysis>> analysed(const Json& params) {
    const std::string uri = string_member(member(params, "textDocument"), "uri");
    const auto found = documents.find(uri);
    if (found == documents.end()) return {nullptr, nullptr};
    // After the check, analyses[uri] may still hold nothing; operator[] then yields an empty
    // pointer and hover answers null.
    if (pending.count(uri) != 0 || analyses.count(uri) == 0) check(uri);
    return {&found->second, analyses[uri]};
  }

  /// The position of a request: its line (1-based) and editor column.
  static std::pair<int, int> position_of(const Json& params) {
    const Json& position = member(params, "position");
    return {int_member(position, "line") + 1, int_member(position, "character")};
  }

  /// The byte column (1-based) of an editor column on a line of a document.
  static int column_in(const Document& document, int line, int character) {
    return byte_column(line_of(document.text.bytes, line), character, document.text.utf8);
  }

  Json hover(const Json& params) {
    const auto [line, character] = position_of(params);
    const auto [document, analysis] = analysed(params);
    // A null result tells the client there is nothing to show here.
    if (!document || !analysis) return nullptr;
    const int column = column_in(*document, line, character);
    const std::optional<HoverText> answer = describe_at(document->text.bytes, document->role, line, column,
                                                        analysis->check.model, analysis->check.provenance);
    if (!answer) return nullptr;
    const std::string_view text = line_of(document->text.bytes, line);
    return {{"contents", {{"kind", "markdown"}, {"value", answer->markdown}}},
            {"range", range_json(line - 1, editor_column(text, answer->column, document->text.utf8),
                                 editor_column(text, answer->end_column, document->text.utf8))}};
  }

  Json completion(const Json& params) {
    const auto [line, character] = position_of(params);
    const auto [document, analysis] = analysed(params);
    // An unknown URI gives an empty array; the items are computed from the buffer text alone.
    if (!document) return Json::array();
    const int column = column_in(*document, line, character);
    Json items = Json::array();
    for (const KeywordCompletion& item : completions_at(document->text.bytes, document->role, line, column)) {
      items.push_back({{"label", item.label},
                       {"kind", 14},  // keyword
                       {"detail", item.detail},
                       {"documentation", {{"kind", "markdown"}, {"value", item.documentation}}},
                       {"insertText", item.snippet},
                       {"insertTextFormat", 2}});  // snippet
    }
    return {{"isIncomplete", false}, {"items", std::move(items)}};
  }

  Json symbols(const Json& params) {
    // The outline is built from the buffer as it is now, without waiting for or running a check.
    const auto found = documents.find(string_member(member(params, "textDocument"), "uri"));
    if (found == documents.end()) return Json::array();
    const DescriptionBytes& text = found->second.text;
    const std::vector<std::string_view> lines = lines_of(text.bytes);
    Json result = Json::array();
    for (const OutlineEntry& section : outline_of(text.bytes, found->second.role, text.utf8)) {
      const auto symbol = [&](const OutlineEntry& e) {
        // lines.at throws on an entry past the last line; handle reports that as an internal
        // error.
        const std::string_view line = lines.at(static_cast<std::size_t>(e.line - 1));
        const int end = editor_column(line, static_cast<int>(line.size()) + 1, text.utf8);
        // An empty name becomes "?" so the symbol still has a label.
        return Json{{"name", e.name.empty() ? std::string("?") : e.name},
                    {"detail", e.detail},
                    {"kind", static_cast<int>(e.kind)},
                    {"range", range_json(e.line - 1, 0, end)},
                    {"selectionRange", range_json(e.line - 1, 0, end)}};
      };
      Json entry = symbol(section);
      Json children = Json::array();
      for (const OutlineEntry& child : section.children) children.push_back(symbol(child));
      if (!children.empty()) {
        entry["children"] = std::move(children);
        const OutlineEntry& last = section.children.back();
        entry["range"]["end"] = position_json(last.line, 0);
      }
      result.push_back(std::move(entry));
    }
    return result;
  }

  /// Handles a request (it has an id) or a notification; throws RequestFault.
  Json dispatch(const std::string& method, const Json& params, bool request) {
    // initialize and exit are accepted in any state; every other method needs initialize first.
    if (method == "initialize") {
      initialized = true;
      return {{"capabilities", capabilities()},
              {"serverInfo", {{"name", "scenario_builder"}, {"version", options.version}}}};
    }
    if (method == "exit") {
      exited = true;
      return nullptr;
    }
    if (!initialized) throw RequestFault{kServerNotInitialized, "the server is not initialized"};
    if (method == "shutdown") {
      shut_down = true;
      return nullptr;
    }
    // After shutdown, requests are refused but notifications are still processed; a repeated
    // shutdown is answered at the check above.
    if (shut_down && request) throw RequestFault{kInvalidRequest, "the server is shut down"};
    if (method == "initialized") return nullptr;
    if (method == "textDocument/didOpen")
      open(params);
    else if (method == "textDocument/didChange")
      change(params);
    else if (method == "textDocument/didSave")
      save(params);
    else if (method == "textDocument/didClose")
      close(params);
    else if (method == "textDocument/hover")
      return hover(params);
    else if (method == "textDocument/completion")
      return completion(params);
    else if (method == "textDocument/documentSymbol")
      return symbols(params);
    else if (request)
      throw RequestFault{kMethodNotFound, "unknown method '" + method + "'"};
    return nullptr;
  }

  void handle(std::string_view body) {
    Json message;
    try {
      message = Json::parse(body);
    } catch (const Json::exception& error) {
      // An unparsable body has no usable id, so the error carries a null id.
      send(dump(error_response(nullptr, kParseError, std::string("not JSON: ") + error.what())));
      return;
    }
    const bool has_id = message.is_object() && message.contains("id");
    const Json id = has_id ? message["id"] : Json(nullptr);
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string() ||
        (has_id && !id.is_string() && !id.is_number_integer())) {
      // A response from the client (to a request it was never sent) is passed over.
      if (message.is_object() && has_id && (message.contains("result") || message.contains("error"))) return;
      // The id is echoed only when it is a string or an integer; otherwise the error carries null.
      send(dump(error_response(has_id && (id.is_string() || id.is_number_integer()) ? id : Json(nullptr),
                               kInvalidRequest, "not a JSON-RPC request or notification")));
      return;
    }
    const std::string method = message["method"].get<std::string>();
    // A message with no params is handled as if it sent an empty object.
    const Json params = message.contains("params") ? message["params"] : Json::object();
    try {
      Json result = dispatch(method, params, has_id);
      if (has_id) reply(id, std::move(result));
    } catch (const RequestFault& fault) {
      // A notification never gets an answer, not even for a fault.
      if (has_id) send(dump(error_response(id, fault.code, fault.message)));
    } catch (const Json::exception& error) {
      // JSON type errors, such as get() on a value of the wrong type, are reported as invalid
      // params.
      if (has_id) send(dump(error_response(id, kInvalidParams, error.what())));
    } catch (const std::exception& error) {
      if (has_id) send(dump(error_response(id, kInternalError, error.what())));
    }
  }
};

LanguageServer::LanguageServer(LanguageServerOptions options, Send send) : state_(std::make_unique<State>()) {
  state_->options = std::move(options);
  state_->send = std::move(send);
}

LanguageServer::~LanguageServer() = default;

void LanguageServer::handle(std::string_view body) { state_->handle(body); }

void LanguageServer::refuse_frame(const std::string& fault) {
  // Framing errors are reported as parse errors with a null id, since no message was read.
  state_->send(dump(error_response(nullptr, kParseError, "bad message header: " + fault)));
}

void LanguageServer::run_due() {
  const TimePoint now = state_->options.now();
  // Each check erases entries of pending, so the scan starts over after every check; `now` is
  // fixed once, so pending {a: now-1, b: now+5} runs a and then stops.
  for (bool ran = true; ran;) {
    ran = false;
    for (const auto& [uri, due] : state_->pending) {
      if (due > now) continue;
      const std::string at = uri;  // check() erases it from pending
      state_->pending.erase(at);
      state_->check(at);
      ran = true;
      break;
    }
  }
}

// The earliest due time, which may already have passed, or nullopt when no check waits; the caller
// can sleep until then and call run_due.
std::optional<TimePoint> LanguageServer::next_due() const {
  if (state_->pending.empty()) return std::nullopt;
  TimePoint first = TimePoint::max();
  for (const auto& [uri, due] : state_->pending) first = std::min(first, due);
  return first;
}

bool LanguageServer::exited() const { return state_->exited; }
// Exiting with 0 requires a shutdown first, as LSP prescribes; any other exit gives 1.
int LanguageServer::exit_status() const { return state_->shut_down ? 0 : 1; }

}  // namespace sb
