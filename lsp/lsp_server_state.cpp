/*
 * Keeps the language server's state and handles each JSON-RPC message: handle parses it and
 * dispatch routes it by method. Document notifications update a Document's text and generation and
 * schedule a check in pending. run_due turns due entries into jobs for a worker thread, where
 * run_check reads both halves and runs the check. Under the mutex, land then drops stale results
 * by comparing the generations the ticket recorded, publishes diagnostics and answers parked
 * requests. Requests that need an analysis are answered once it matches the document's generation;
 * completion, symbols and tokens use the text alone.
 */
#include "lsp/lsp_server_state.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis/check_scenario.h"
#include "driver/compile_scenario.h"
#include "lsp/lsp_analysis.h"
#include "lsp/lsp_documents.h"
#include "lsp/lsp_features.h"
#include "lsp/lsp_preview.h"
#include "lsp/lsp_recovered.h"
#include "lsp/lsp_text_edit.h"
#include "lsp/lsp_worker.h"
#include "text/misread_utf8.h"
#include "views/diagnostic.h"
#include "views/editor_echoes.h"
#include "views/editor_fields.h"
#include "views/editor_hover.h"
#include "views/editor_outline.h"

namespace sb {
namespace language_server_internals {

// Compact output; invalid UTF-8 in a string is replaced rather than thrown on, so a message
// quoting bytes of a non-UTF-8 description can still be sent.
std::string dump(const LspJson& message) { return message.dump(-1, ' ', false, LspJson::error_handler_t::replace); }

LspJson error_response(const LspJson& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

// RequestFault carries a JSON-RPC error code; handle turns it into an error response for a request
// and drops it for a notification.
const LspJson& member(const LspJson& object, const char* key) {
  if (!object.is_object() || !object.contains(key))
    throw RequestFault{kInvalidParams, std::string("missing '") + key + "'"};
  return object.at(key);
}

std::string string_member(const LspJson& object, const char* key) {
  const LspJson& value = member(object, key);
  if (!value.is_string()) throw RequestFault{kInvalidParams, std::string("'") + key + "' is not a string"};
  return value.get<std::string>();
}

int int_member(const LspJson& object, const char* key) {
  const LspJson& value = member(object, key);
  // Checked as a 64-bit value before narrowing: negative, fractional or larger than 2^30 values
  // are refused. The cap keeps the value within int, with room for the +1 in position_of.
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > 1 << 30) {
    throw RequestFault{kInvalidParams, std::string("'") + key + "' is not a line or column number"};
  }
  return value.get<int>();
}

EditorPosition editor_position(const LspJson& position) {
  return {int_member(position, "line"), int_member(position, "character")};
}

LspJson position_json(int line, int character) { return {{"line", line}, {"character", character}}; }

LspJson range_json(int line, int start, int end) {
  // The end is clamped to the start, so a range is never inverted.
  return {{"start", position_json(line, start)}, {"end", position_json(line, std::max(start, end))}};
}

LspJson capabilities() {
  // Change kind 2 is incremental sync, which change() applies as ranged edits. Saves carry no
  // text, since save only schedules a check.
  return {{"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
          {"hoverProvider", true},
          {"completionProvider", {{"triggerCharacters", LspJson::array()}, {"resolveProvider", false}}},
          {"documentSymbolProvider", true},
          {"inlayHintProvider", true},
          {"codeActionProvider", {{"codeActionKinds", LspJson::array({"quickfix"})}}},
          {"definitionProvider", true},
          {"semanticTokensProvider", {{"legend", semantic_tokens_legend()}, {"full", true}, {"range", true}}},
          {"documentFormattingProvider", true}};
}

/// The errors a check looks for in a pair of `bytes` bytes: as many as
/// `budget` bytes of building allow, one at least.
int fault_cap(std::size_t bytes, std::size_t budget) {
  // Example: a budget of 128 MiB and a 1 MiB pair give 128. A 200 MiB pair gives 0, raised to 1.
  // An empty pair divides by 1 and is capped at kDefaultMaxFaults.
  const std::size_t cap = budget / std::max<std::size_t>(bytes, 1);
  return static_cast<int>(std::clamp<std::size_t>(cap, 1, kDefaultMaxFaults));
}

/// The name a diagnostic gives a file, and the name of a buffer not on disk.
std::string name_of(const fs::path& path, std::string_view absent) {
  return path.empty() ? std::string(absent) : path.string();
}

}  // namespace language_server_internals

using namespace language_server_internals;

void LanguageServerState::reply(const LspJson& id, LspJson result) {
  send(dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
}

void LanguageServerState::notify(const char* method, LspJson params) {
  send(dump({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}}));
}

// Linear search over the open documents by path.
const Document* LanguageServerState::open_at(const fs::path& path) const {
  for (const auto& [uri, document] : documents) {
    if (document.path == path) return &document;
  }
  return nullptr;
}

std::string LanguageServerState::uri_at(const fs::path& path) const {
  for (const auto& [uri, document] : documents) {
    if (document.path == path) return uri;
  }
  // A file not open in the editor gets a URI built from its path.
  return uri_of_path(path);
}

// Converts a check diagnostic to LSP form. The check's 1-based line becomes 0-based, and byte
// columns become editor columns on that line's text. A missing column starts the range at 0, and a
// missing end column runs it to the end of the line.
LspJson LanguageServerState::lsp_diagnostic(const Diagnostic& d, const DescriptionAnalysis& a) const {
  const DescriptionFile file = a.file_named(d.file);
  const std::string_view line_text = line_of(a.bytes(file), d.line.value_or(1));
  const bool utf8 = a.utf8(file);
  // A text held as UTF-8 was quoted as if it were Windows-1252: show it as the author typed it.
  const auto shown = [utf8](const std::string& text) { return utf8 ? repair_misread_utf8(text) : text; };
  const int line = std::max(d.line.value_or(1), 1) - 1;
  const int start = d.column ? editor_column(line_text, *d.column, utf8) : 0;
  const int end = d.end_column ? editor_column(line_text, *d.end_column, utf8)
                               : editor_column(line_text, static_cast<int>(line_text.size()) + 1, utf8);
  std::string message = shown(d.message);
  LspJson related = LspJson::array();
  for (const DiagnosticNote& note : d.notes) {
    if (note.verbose) continue;  // how the check got here, not what the fault is
    const DescriptionFile noted = a.file_named(note.file);
    // A note becomes related information only when it names a line in a file that has a path.
    // Otherwise it is appended to the message text.
    if (note.line && noted != DescriptionFile::kNone && !a.path(noted).empty()) {
      related.push_back({{"location", {{"uri", uri_at(a.path(noted))}, {"range", range_json(*note.line - 1, 0, 0)}}},
                         {"message", shown(note.message)}});
    } else {
      message += "\nnote: " + shown(note.message);
    }
  }
  if (!d.help.empty()) message += "\nhelp: " + d.help;
  // In LSP, severity 1 is an error and 2 a warning.
  LspJson result = {{"range", range_json(line, start, end)},
                    {"severity", d.severity == Severity::kError ? 1 : 2},
                    {"code", d.code},
                    {"source", "scenario_builder"},
                    {"message", message}};
  if (!related.empty()) result["relatedInformation"] = std::move(related);
  return result;
}

DescriptionPairPaths LanguageServerState::alone(const Document& document) {
  DescriptionPairPaths paths;
  paths.identity = {"Scenario", "1"};
  (document.role == DescriptionFile::kLine ? paths.line : paths.train) = document.path;
  return paths;
}

// True when an uncancelled in-flight check read this document at its current generation, so
// starting another check would be redundant.
bool LanguageServerState::covered(const std::string& uri) const {
  const auto found = documents.find(uri);
  if (found == documents.end()) return false;
  return std::any_of(in_flight.begin(), in_flight.end(), [&](const std::shared_ptr<CheckTicket>& t) {
    const auto read = t->generations.find(uri);
    return !t->cancelled && read != t->generations.end() && read->second == found->second.generation;
  });
}

// True when the stored analysis read this document at its current generation. Requests are
// answered only then and parked otherwise.
bool LanguageServerState::current(const std::string& uri) const {
  const auto document = documents.find(uri);
  const auto analysis = analyses.find(uri);
  if (document == documents.end() || analysis == analyses.end()) return false;
  const auto read = analysis->second->generations.find(uri);
  return read != analysis->second->generations.end() && read->second == document->second.generation;
}

// Records the generation of an open document in the ticket, so land can notice a later edit. An
// open buffer's text is shared by pointer. A file that is not open gets no text here and is read
// from disk by text_of on the worker.
CheckHalf LanguageServerState::half_at(const fs::path& path, std::string_view stand_in, CheckTicket& ticket) const {
  if (path.empty()) return {{}, nullptr, stand_in};
  for (const auto& [uri, document] : documents) {
    if (document.path != path) continue;
    ticket.generations[uri] = document.generation;
    return {path, document.text, stand_in};
  }
  return {path, nullptr, stand_in};
}

void LanguageServerState::start_check(const std::string& uri) {
  const auto found = documents.find(uri);
  if (found == documents.end()) return;
  const Document& document = found->second;
  CheckJob job;
  // Partners are looked for on disk only when read_partners is set and the buffer has a file.
  // pair_of is told which paths are open in the editor.
  job.paths = options.read_partners && document.on_disk
                  ? pair_of(document.path, document.role, [this](const fs::path& p) { return open_at(p) != nullptr; })
                  : alone(document);
  job.ticket = std::make_shared<CheckTicket>();
  job.line = half_at(job.paths.line, stand_in_line(), *job.ticket);
  job.train = half_at(job.paths.train, "", *job.ticket);
  // Every open document this job reads leaves pending, so run_due does not start a second check of
  // the same pair.
  for (const auto& [read, generation] : job.ticket->generations) pending.erase(read);
  in_flight.push_back(job.ticket);
  // The job is moved into the task; run_check runs on the worker thread without the mutex,
  // touching only the job's copies and shared pointers.
  worker.post([this, job = std::move(job)] { run_check(job); });
}

DescriptionBytes LanguageServerState::text_of(const CheckHalf& half) const {
  if (half.open_text) return *half.open_text;
  if (half.path.empty()) return {std::string(half.stand_in), false};
  try {
    return {options.read_file ? options.read_file(half.path) : read_input(half.path.string()), false};
  } catch (const std::exception&) {
    return {std::string(half.stand_in), false};
  }
}

void LanguageServerState::run_check(const CheckJob& job) {
  auto analysis = std::make_shared<DescriptionAnalysis>();
  try {
    analysis->line_path = job.paths.line;
    analysis->train_path = job.paths.train;
    analysis->line = text_of(job.line);
    analysis->train = text_of(job.train);
    analysis->identity = job.paths.identity;
    analysis->line_name = name_of(job.paths.line, kNoLine);
    analysis->train_name = name_of(job.paths.train, kNoTrain);
    analysis->generations = job.ticket->generations;
    CheckRequest request;
    request.identity = job.paths.identity;
    request.line_text = analysis->line.bytes;
    request.train_text = analysis->train.bytes;
    request.line_file = analysis->line_name;
    request.train_file = analysis->train_name;
    request.route_plan = false;  // the editor shows no route plan
    // Example: with the default 128 MiB budget, a pair totalling 4 MiB is checked for at most 32
    // faults, further capped by kDefaultMaxFaults.
    request.max_faults = fault_cap(request.line_text.size() + request.train_text.size(), options.checked_bytes);
    // The check polls the atomic flag that cancel_checks_of sets on the handling thread.
    request.stop_requested = [ticket = job.ticket] { return ticket->cancelled.load(); };
    analysis->check = options.check ? options.check(request) : check_scenario(request);
    // A stopped check is marked cancelled, so land treats its result as stale.
    if (analysis->check.stopped) job.ticket->cancelled = true;
  } catch (const std::exception&) {
    job.ticket->failed = true;  // no memory for so large a text: the next change tries again
    job.ticket->cancelled = true;
  }
  EditorPreview* shown = nullptr;
  {
    const std::lock_guard<std::mutex> lock(mutex);
    // The preview pointer is read under the lock, but show runs after release: building a page can
    // be slow, and a click on the page calls show_line, which takes this mutex.
    shown = land(job, analysis) ? preview.get() : nullptr;
  }
  // The page follows the buffers, once their diagnostics are out.
  if (shown != nullptr) shown->show(*analysis);
}

bool LanguageServerState::land(const CheckJob& job, std::shared_ptr<const DescriptionAnalysis> analysis) {
  // The ticket leaves in_flight first, even when the result is dropped, so covered no longer
  // counts it.
  in_flight.erase(std::remove(in_flight.begin(), in_flight.end(), job.ticket), in_flight.end());
  // After "exit", nothing more is sent.
  if (exited) return false;
  bool stale = job.ticket->cancelled;
  for (const auto& [uri, generation] : job.ticket->generations) {
    const auto open = documents.find(uri);
    // Stale when cancelled, or when any document read has since closed or changed. Example: a
    // check that read generation 5 lands after an edit made it 6, and is dropped; the check
    // pending for 6 will publish.
    stale = stale || open == documents.end() || open->second.generation != generation;
  }
  if (job.ticket->failed) {
    // No check of these texts can end: the requests that wait for one get nothing.
    const auto read = [&](const ParkedRequest& r) { return job.ticket->generations.count(r.uri) != 0; };
    for (const ParkedRequest& r : parked) {
      if (read(r)) reply(r.id, nullptr);
    }
    // The removal uses the same test as the replies above, so each request that was answered
    // leaves parked.
    parked.erase(std::remove_if(parked.begin(), parked.end(), read), parked.end());
  }
  if (!stale) publish(analysis);
  // Runs even for stale results: it starts checks for waiting requests that no pending or running
  // check covers.
  answer_parked();
  return !stale;
}

void LanguageServerState::publish(const std::shared_ptr<const DescriptionAnalysis>& analysis) {
  // One publication per document the check read, and both halves share the same analysis.
  for (const auto& [at, generation] : analysis->generations) {
    // Every URI here is open, because land publishes only results it found not stale.
    const Document& document = documents.at(at);
    analyses[at] = analysis;
    const DescriptionFile file = analysis->file_named(document.path.string());
    LspJson diagnostics = LspJson::array();
    for (const Diagnostic& d : analysis->check.report.diagnostics) {
      const DescriptionFile of = analysis->file_named(d.file);
      // A fault of no file (or of a stand-in) lies on the file that was changed last.
      const bool here = of == file || ((of == DescriptionFile::kNone || analysis->path(of).empty()) &&
                                       generation == last_generation(*analysis));
      if (here) diagnostics.push_back(lsp_diagnostic(d, *analysis));
      // A fault of the other file that this file's line takes part in shows here too.
      if (of != file && of != DescriptionFile::kNone && !analysis->path(of).empty()) {
        for (const Diagnostic& echo : echoes_of(d)) {
          if (analysis->file_named(echo.file) == file) diagnostics.push_back(lsp_diagnostic(echo, *analysis));
        }
      }
    }
    // Hints for left-out lines follow the diagnostics for the same buffer.
    for (LspJson& hint : left_out_hints(*analysis, file)) diagnostics.push_back(std::move(hint));
    notify("textDocument/publishDiagnostics",
           {{"uri", at}, {"version", document.version}, {"diagnostics", std::move(diagnostics)}});
  }
}

std::uint64_t LanguageServerState::last_generation(const DescriptionAnalysis& analysis) {
  std::uint64_t last = 0;
  // The highest generation read, marking the half changed most recently, since generations come
  // from one counter for all documents.
  for (const auto& [uri, generation] : analysis.generations) last = std::max(last, generation);
  return last;
}

void LanguageServerState::answer_parked() {
  std::vector<ParkedRequest> waiting;
  for (ParkedRequest& request : parked) {
    // A request whose document closed gets a null result.
    if (documents.count(request.uri) == 0) {
      reply(request.id, nullptr);
    } else if (current(request.uri)) {
      try {
        reply(request.id, answer_now(request.method, request.params));
      } catch (const RequestFault& fault) {
        send(dump(error_response(request.id, fault.code, fault.message)));
      } catch (const std::exception& error) {
        send(dump(error_response(request.id, kInternalError, error.what())));
      }
    } else {
      // Not current yet: the request keeps waiting for a check.
      waiting.push_back(std::move(request));
    }
  }
  parked = std::move(waiting);
  for (const ParkedRequest& request : parked) {
    // Only requests still waiting get a check, and only if none is scheduled or running for their
    // current text. This starts it at once rather than through pending.
    if (pending.count(request.uri) == 0 && !covered(request.uri)) start_check(request.uri);
  }
}

void LanguageServerState::cancel_checks_of(const std::string& uri) {
  for (const std::shared_ptr<CheckTicket>& ticket : in_flight) {
    // The worker sees the flag through stop_requested, and land drops the result.
    if (ticket->generations.count(uri) != 0) ticket->cancelled = true;
  }
}

void LanguageServerState::set_text(Document& document, std::string editor_text) {
  document.editor_text = std::move(editor_text);
  document.text = std::make_shared<const DescriptionBytes>(description_bytes(document.editor_text));
  // One counter for all documents keeps generations unique and ordered across files, so reopening
  // a URI never reuses an old generation.
  document.generation = ++generations;
}

void LanguageServerState::open(const LspJson& params) {
  const LspJson& item = member(params, "textDocument");
  const std::string uri = string_member(item, "uri");
  std::string text = string_member(item, "text");
  const LspJson& version = member(item, "version");
  const std::optional<fs::path> path = path_of_uri(uri);
  // A reopened URI cancels checks of its earlier text.
  cancel_checks_of(uri);
  Document& document = documents[uri];
  // A buffer not saved anywhere (an "untitled:" URI) is checked alone, as
  // the line or the train description its text is.
  document.on_disk = path.has_value();
  // An untitled buffer keeps its URI as its path, so open_at and uri_at still match it. on_disk is
  // false, which keeps it out of partner lookup.
  document.path = path ? *path : fs::path(uri);
  set_text(document, std::move(text));
  document.role = role_of(path ? *path : fs::path(), document.text->bytes);
  // A version that is not an integer is stored as 0.
  document.version = version.is_number_integer() ? version.get<std::int64_t>() : 0;
  // Opening is checked without the typing delay.
  pending[uri] = options.now();
}

void LanguageServerState::change(const LspJson& params) {
  const LspJson& item = member(params, "textDocument");
  const auto found = documents.find(string_member(item, "uri"));
  if (found == documents.end()) return;
  const LspJson& changes = member(params, "contentChanges");
  if (!changes.is_array()) throw RequestFault{kInvalidParams, "'contentChanges' is not an array"};
  // Every change is read before any applies: a bad one leaves the text as it was.
  std::vector<ContentChange> edits;
  for (const LspJson& c : changes) {
    ContentChange edit{std::nullopt, string_member(c, "text")};
    if (c.contains("range")) {
      const LspJson& range = c["range"];
      edit.range = {editor_position(member(range, "start")), editor_position(member(range, "end"))};
    }
    edits.push_back(std::move(edit));
  }
  // An empty change list leaves the text and version as they were and schedules nothing.
  if (edits.empty()) return;
  std::string text = found->second.editor_text;
  for (const ContentChange& edit : edits) {
    if (edit.range) {
      // Edits apply in order, each on the text the previous one left. An edit without a range
      // replaces the whole text.
      apply_edit(text, edit.range->first, edit.range->second, edit.text);
    } else {
      text = edit.text;
    }
  }
  Document& document = found->second;
  set_text(document, std::move(text));
  // The role is recomputed, since an edit may change which description the text is.
  document.role = role_of(document.on_disk ? document.path : fs::path(), document.text->bytes);
  if (item.contains("version") && item["version"].is_number_integer()) {
    document.version = item["version"].get<std::int64_t>();
  }
  cancel_checks_of(found->first);
  // Each change pushes the due time later. Example, with the 50 ms delay: edits at t=0 and t=30
  // give one check due at t=80.
  pending[found->first] = options.now() + options.debounce;
}

void LanguageServerState::save(const LspJson& params) {
  const std::string uri = string_member(member(params, "textDocument"), "uri");
  // An unknown URI is ignored; a known one is checked at once.
  if (documents.count(uri) != 0) pending[uri] = options.now();
}

void LanguageServerState::close(const LspJson& params) {
  const std::string uri = string_member(member(params, "textDocument"), "uri");
  const auto found = documents.find(uri);
  if (found == documents.end()) return;
  // Moved out before the erase, so its path and on_disk stay usable below.
  const Document closed = std::move(found->second);
  cancel_checks_of(uri);
  documents.erase(found);
  pending.erase(uri);
  analyses.erase(uri);
  // An empty list clears the editor's marks for the closed buffer.
  notify("textDocument/publishDiagnostics", {{"uri", uri}, {"diagnostics", LspJson::array()}});
  // Requests parked on the closed URI get null here.
  answer_parked();
  if (!closed.on_disk) return;
  // The partner now reads this file from disk, as saved.
  for (const auto& [other, document] : documents) {
    // Every open on-disk document in the same folder is rechecked at once, not only the one paired
    // with the closed file.
    if (document.on_disk && document.path.parent_path() == closed.path.parent_path()) pending[other] = options.now();
  }
}

std::pair<int, int> LanguageServerState::position_of(const LspJson& params) {
  const EditorPosition position = editor_position(member(params, "position"));
  // LSP lines are 0-based and become 1-based here. The character stays in editor units until
  // column_in converts it.
  return {position.line + 1, position.character};
}

std::pair<int, int> LanguageServerState::lines_in(const LspJson& range) {
  const EditorPosition start = editor_position(member(range, "start"));
  const EditorPosition end = editor_position(member(range, "end"));
  const int last = end.character == 0 && end.line > start.line ? end.line - 1 : end.line;
  return {start.line, std::max(start.line, last)};
}

int LanguageServerState::column_in(const Document& document, int line, int character) {
  // Converts an editor character on a 1-based line into a byte column of the stored text.
  return byte_column(line_of(document.text->bytes, line), character, document.text->utf8);
}

std::optional<LspJson> LanguageServerState::after_check(const std::string& method, const LspJson& id,
                                                        const LspJson& params) {
  if (method == "textDocument/hover" || method == "textDocument/definition") {
    position_of(params);  // a request without a position is refused at once
  } else if (method == "textDocument/inlayHint" || method == "textDocument/codeAction") {
    // Range requests are checked for both line numbers before parking, so a malformed one is
    // refused at once.
    const LspJson& range = member(params, "range");
    int_member(member(range, "start"), "line");
    int_member(member(range, "end"), "line");
  }
  const std::string uri = string_member(member(params, "textDocument"), "uri");
  // A request on a document that is not open gets a null result.
  if (documents.count(uri) == 0) return LspJson(nullptr);
  if (current(uri)) return answer_now(method, params);
  // Nothing is sent now; answer_parked replies once an analysis matches the current generation.
  parked.push_back({method, id, uri, params});
  // When no running check covers the current text, one is scheduled at once.
  if (!covered(uri)) pending[uri] = options.now();
  return std::nullopt;
}

LspJson LanguageServerState::answer_now(const std::string& method, const LspJson& params) const {
  if (method == "textDocument/hover") return hover_now(params);
  const std::string uri = string_member(member(params, "textDocument"), "uri");
  const Document& document = documents.at(uri);
  // The view maps a partner's path to the URI the editor knows it by.
  const LspDocumentView view{*document.text, document.role, *analyses.at(uri),
                             [this](const fs::path& path) { return uri_at(path); }};
  if (method == "textDocument/inlayHint" || method == "textDocument/codeAction") {
    const auto [first, last] = lines_in(member(params, "range"));
    return method == "textDocument/inlayHint" ? inlay_hints(view, first, last) : code_actions(view, first, last);
  }
  if (method == "textDocument/definition") {
    const auto [line, character] = position_of(params);
    return definition(view, line, column_in(document, line, character));
  }
  // Formatting is the only method left that reaches here.
  return formatting_edits(view);
}

LspJson LanguageServerState::hover_now(const LspJson& params) const {
  const auto [line, character] = position_of(params);
  const std::string uri = string_member(member(params, "textDocument"), "uri");
  const Document& document = documents.at(uri);
  const DescriptionAnalysis& analysis = *analyses.at(uri);
  const DescriptionBytes& text = *document.text;
  const int column = column_in(document, line, character);
  const std::optional<HoverText> answer = describe_at(
      text.bytes, document.role, line, column, analysis.check.recovered.model, analysis.check.recovered.provenance);
  if (!answer) return nullptr;
  const std::string_view shown = line_of(text.bytes, line);
  // Left-out lines get a note atop the hover text.
  const std::string markdown = hover_on_left_out(answer->markdown, analysis.check.recovered, document.role, line);
  // The hover range converts the answer's byte columns to editor columns on the hovered line.
  return {{"contents", {{"kind", "markdown"}, {"value", text.utf8 ? repair_misread_utf8(markdown) : markdown}}},
          {"range", range_json(line - 1, editor_column(shown, answer->column, text.utf8),
                               editor_column(shown, answer->end_column, text.utf8))}};
}

LspJson LanguageServerState::completion(const LspJson& params) {
  const auto [line, character] = position_of(params);
  const auto found = documents.find(string_member(member(params, "textDocument"), "uri"));
  if (found == documents.end()) return LspJson::array();
  const Document& document = found->second;
  const int column = column_in(document, line, character);
  LspJson items = LspJson::array();
  // Completion uses the text alone, so it is never parked.
  for (const KeywordCompletion& item : completions_at(document.text->bytes, document.role, line, column)) {
    items.push_back({{"label", item.label},
                     {"kind", 14},  // keyword
                     {"detail", item.detail},
                     {"documentation", {{"kind", "markdown"}, {"value", item.documentation}}},
                     {"insertText", item.snippet},
                     {"insertTextFormat", 2}});  // snippet
  }
  return {{"isIncomplete", false}, {"items", std::move(items)}};
}

LspJson LanguageServerState::symbols(const LspJson& params) {
  const auto found = documents.find(string_member(member(params, "textDocument"), "uri"));
  if (found == documents.end()) return LspJson::array();
  const DescriptionBytes& text = *found->second.text;
  std::vector<OutlineEntry> outline = outline_of(text.bytes, found->second.role, text.utf8);
  // Left-out marks are added only when the analysis matches the current text; otherwise its line
  // numbers may point elsewhere.
  if (current(found->first)) mark_left_out(outline, analyses.at(found->first)->check.recovered, found->second.role);
  const std::vector<std::string_view> lines = lines_of(text.bytes);
  LspJson result = LspJson::array();
  for (const OutlineEntry& section : outline) {
    const auto symbol = [&](const OutlineEntry& e) {
      const std::size_t index = static_cast<std::size_t>(e.line - 1);
      // An entry past the last line gets an empty line and a range ending at column 0.
      const std::string_view line = index < lines.size() ? lines[index] : std::string_view();
      const int end = editor_column(line, static_cast<int>(line.size()) + 1, text.utf8);
      // An empty name is shown as "?".
      return LspJson{{"name", e.name.empty() ? std::string("?") : e.name},
                     {"detail", e.detail},
                     {"kind", static_cast<int>(e.kind)},
                     {"range", range_json(e.line - 1, 0, end)},
                     {"selectionRange", range_json(e.line - 1, 0, end)}};
    };
    LspJson entry = symbol(section);
    LspJson children = LspJson::array();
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

LspJson LanguageServerState::tokens(const LspJson& params) const {
  const auto found = documents.find(string_member(member(params, "textDocument"), "uri"));
  if (found == documents.end()) return nullptr;
  // Without a range, tokens cover the whole text.
  if (!params.contains("range")) return semantic_tokens(*found->second.text, found->second.role);
  const auto [first, last] = lines_in(member(params, "range"));
  return semantic_tokens(*found->second.text, found->second.role, first, last);
}

void LanguageServerState::cancel_request(const LspJson& params) {
  const LspJson& id = member(params, "id");
  // Only parked requests can be cancelled; an id already answered or unknown is ignored.
  const auto found = std::find_if(parked.begin(), parked.end(), [&](const ParkedRequest& r) { return r.id == id; });
  if (found == parked.end()) return;
  send(dump(error_response(found->id, kRequestCancelled, "cancelled")));
  parked.erase(found);
}

void LanguageServerState::start_preview(int port) {
  // The page starts at most once.
  if (preview) return;
  // The click callback captures this state; show_line takes the mutex itself.
  auto page = std::make_unique<EditorPreview>([this](const fs::path& file, int line) { show_line(file, line); });
  try {
    const std::string address = page->start(port);
    // The page is kept only when it started. Success is reported as message type 3 (info), failure
    // as type 1 (error).
    preview = std::move(page);
    notify("window/showMessage", {{"type", 3}, {"message", "preview of the buffers as typed: " + address}});
  } catch (const std::exception& error) {
    notify("window/showMessage", {{"type", 1}, {"message", std::string("no preview: ") + error.what()}});
  }
}

void LanguageServerState::show_line(const fs::path& file, int line) {
  const std::lock_guard<std::mutex> lock(mutex);
  // Clicks before "initialize" or after "exit" send nothing.
  if (exited || !initialized) return;
  const std::string uri = uri_at(file);
  send(dump({{"jsonrpc", "2.0"},
             {"id", "show-" + std::to_string(++shown_documents)},
             {"method", "window/showDocument"},
             {"params", {{"uri", uri}, {"takeFocus", true}, {"selection", range_json(line - 1, 0, 0)}}}}));
}

std::optional<int> LanguageServerState::preview_port_of(const LspJson& params) const {
  // A port set in the options wins over the one the editor asks for.
  if (options.preview_port) return options.preview_port;
  if (!options.preview_on_request || !params.is_object() || !params.contains("initializationOptions"))
    return std::nullopt;
  const LspJson& asked = params["initializationOptions"];
  if (!asked.is_object() || !asked.contains("previewPort") || !asked["previewPort"].is_number_integer()) {
    return std::nullopt;
  }
  const std::int64_t port = asked["previewPort"].get<std::int64_t>();
  // An out-of-range port makes "initialize" fail with invalid params.
  if (port < 0 || port > 65535) throw RequestFault{kInvalidParams, "'previewPort' must be 0 to 65535"};
  return static_cast<int>(port);
}

std::optional<LspJson> LanguageServerState::dispatch(const std::string& method, const LspJson& id,
                                                     const LspJson& params, bool request) {
  if (method == "initialize") {
    if (const std::optional<int> port = preview_port_of(params)) start_preview(*port);
    initialized = true;
    return LspJson{{"capabilities", capabilities()},
                   {"serverInfo", {{"name", "scenario_builder"}, {"version", options.version}}}};
  }
  if (method == "exit") {
    exited = true;
    return LspJson(nullptr);
  }
  // Before "initialize", every other method is refused; for a notification, handle sends nothing
  // back.
  if (!initialized) throw RequestFault{kServerNotInitialized, "the server is not initialized"};
  if (method == "shutdown") {
    shut_down = true;
    // Requests still waiting for a check get null before the shutdown reply.
    for (const ParkedRequest& waiting : parked) reply(waiting.id, nullptr);
    parked.clear();
    return LspJson(nullptr);
  }
  // After "shutdown" requests are refused, but notifications are still handled.
  if (shut_down && request) throw RequestFault{kInvalidRequest, "the server is shut down"};
  if (method == "initialized") return LspJson(nullptr);
  if (method == "textDocument/didOpen")
    open(params);
  else if (method == "textDocument/didChange")
    change(params);
  else if (method == "textDocument/didSave")
    save(params);
  else if (method == "textDocument/didClose")
    close(params);
  else if (method == "$/cancelRequest")
    cancel_request(params);
  else if (method == "textDocument/hover" || method == "textDocument/inlayHint" ||
           method == "textDocument/codeAction" || method == "textDocument/definition" ||
           method == "textDocument/formatting")
    return request ? after_check(method, id, params) : LspJson(nullptr);
  else if (method == "textDocument/semanticTokens/full" || method == "textDocument/semanticTokens/range")
    return tokens(params);
  else if (method == "textDocument/completion")
    return completion(params);
  else if (method == "textDocument/documentSymbol")
    return symbols(params);
  else if (request)
    throw RequestFault{kMethodNotFound, "unknown method '" + method + "'"};
  return LspJson(nullptr);
}

void LanguageServerState::handle(std::string_view body) {
  LspJson message;
  try {
    message = LspJson::parse(body);
  } catch (const LspJson::exception& error) {
    // A body that does not parse gets an error with a null id.
    send(dump(error_response(nullptr, kParseError, std::string("not JSON: ") + error.what())));
    return;
  }
  const bool has_id = message.is_object() && message.contains("id");
  const LspJson id = has_id ? message["id"] : LspJson(nullptr);
  // A message is valid when it is an object with a string method and, if it has an id, a string or
  // integer id.
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string() ||
      (has_id && !id.is_string() && !id.is_number_integer())) {
    // A response from the client (to a request it was never sent) is passed over.
    if (message.is_object() && has_id && (message.contains("result") || message.contains("error"))) return;
    send(dump(error_response(has_id && (id.is_string() || id.is_number_integer()) ? id : LspJson(nullptr),
                             kInvalidRequest, "not a JSON-RPC request or notification")));
    return;
  }
  const std::string method = message["method"].get<std::string>();
  static const LspJson kNoParams = LspJson::object();
  // By reference: the params of a didOpen may hold a description of many megabytes.
  const LspJson& params = message.contains("params") ? message["params"] : kNoParams;
  try {
    std::optional<LspJson> result = dispatch(method, id, params, has_id);
    // Notifications get no reply, and a parked request returns nothing here and is answered later.
    if (has_id && result) reply(id, std::move(*result));
  } catch (const RequestFault& fault) {
    if (has_id) send(dump(error_response(id, fault.code, fault.message)));
  } catch (const LspJson::exception& error) {
    // JSON type errors, such as reading a field of the wrong type, become invalid-params errors.
    if (has_id) send(dump(error_response(id, kInvalidParams, error.what())));
  } catch (const std::exception& error) {
    if (has_id) send(dump(error_response(id, kInternalError, error.what())));
  }
}

void LanguageServerState::run_due() {
  const TimePoint now = options.now();
  // Due URIs are collected first, because start_check erases from pending and would break the loop
  // over it.
  std::vector<std::string> due;
  for (const auto& [uri, when] : pending) {
    if (when <= now) due.push_back(uri);
  }
  // One check may cover several of them (both halves of a pair).
  for (const std::string& uri : due) {
    // URIs already taken by a check started earlier in this loop are skipped.
    if (pending.count(uri) != 0) start_check(uri);
  }
}

}  // namespace sb
