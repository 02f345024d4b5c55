// The language server through its protocol: bytes in any splits, the
// answers to good and bad messages, and the diagnostics, hover, completion
// and outline an editor gets for the embedded descriptions, with a clock the
// test moves by hand.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analysis/check_scenario.h"
#include "lsp/lsp_documents.h"
#include "lsp/lsp_message.h"
#include "lsp/lsp_server.h"
#include "platform/program_arguments.h"
#if !defined(_WIN32)
#include "tests/program_runner.h"
#endif
#include "tests/test_support.h"
#include "text/windows1252.h"
#include "views/editor_outline.h"

namespace sb {
namespace {

using Json = nlohmann::json;
using Clock = LanguageServerOptions::Clock;

// Builds an unframed JSON-RPC 2.0 request body; params default to an empty object so every request
// carries one.
std::string request(int id, const std::string& method, const Json& params = Json::object()) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump();
}
// The same without an id, which is what makes the message a notification.
std::string notification(const std::string& method, const Json& params = Json::object()) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump();
}

// ---- framing ----

std::vector<FramedMessage> read_all(MessageReader& reader) {
  // Drains every message the reader can frame from what it holds now; an incomplete tail stays
  // pending for the next feed.
  std::vector<FramedMessage> out;
  while (auto m = reader.next()) out.push_back(*m);
  return out;
}

TEST(LspFraming, AMessageSplitAtEveryByteComesOutWhole) {
  const std::string body = request(1, "initialize");
  const std::string bytes = frame_message(body) + frame_message("{}");
  MessageReader reader;
  std::vector<FramedMessage> got;
  // One byte per read, so the header lines, the blank line and the body are each cut at every
  // possible point.
  for (char c : bytes) {
    reader.feed(std::string_view(&c, 1));
    for (FramedMessage& m : read_all(reader)) got.push_back(std::move(m));
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].body, body);
  EXPECT_EQ(got[1].body, "{}");
  // Once both frames are out, nothing is left buffered.
  EXPECT_EQ(reader.pending(), 0u);
}

TEST(LspFraming, SeveralMessagesInOneReadComeOutInOrder) {
  std::string bytes;
  for (int i = 0; i < 5; ++i) bytes += frame_message(request(i, "m" + std::to_string(i)));
  // Five whole frames, then only the first header line of a sixth: the reader must hand out five
  // and keep the rest.
  bytes += "Content-Length: 4\r\n";  // the start of a sixth
  MessageReader reader;
  reader.feed(bytes);
  const std::vector<FramedMessage> got = read_all(reader);
  ASSERT_EQ(got.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Json::parse(got[static_cast<std::size_t>(i)].body)["id"], i);
  // With these bytes the sixth header block ends in a blank line, and "null" is exactly the 4
  // bytes it announced.
  reader.feed("\r\nnull");
  const std::vector<FramedMessage> last = read_all(reader);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].body, "null");
}

TEST(LspFraming, HeaderNamesIgnoreCaseAndOtherHeadersArePassedOver) {
  MessageReader reader;
  // A lower-case name, two spaces before the value and one after, and a Content-Type header: all
  // accepted, and the body is the 2 bytes "[]".
  reader.feed("content-length:  2 \r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[]");
  const std::vector<FramedMessage> got = read_all(reader);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].ok());
  EXPECT_EQ(got[0].body, "[]");
}

/// A broken frame, then two good messages: what the reader must make of it.
struct BrokenFrame {
  const char* name;
  std::string bytes;
  // Text the refusal's fault message must contain.
  const char* fault;
  const char* cut_body = nullptr;  ///< a body the reader takes before it sees the fault
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const BrokenFrame& c, std::ostream* out) { *out << c.name; }

class LspBrokenFrame : public ::testing::TestWithParam<BrokenFrame> {
 protected:
  /// Feeds the stream in reads of `size` bytes (0: all at once).
  static std::vector<FramedMessage> read_in_pieces(const std::string& stream, std::size_t size) {
    // A body cap of 1000 bytes, so the "too_large" case with 1001 is just over it.
    MessageReader reader(1000);
    std::vector<FramedMessage> got;
    // With size 0 the step is the whole stream, so the loop runs once; otherwise substr clips the
    // last piece when the stream size is not a multiple of size.
    for (std::size_t at = 0; at < stream.size(); at += size == 0 ? stream.size() : size) {
      reader.feed(std::string_view(stream).substr(at, size == 0 ? stream.size() : size));
      for (FramedMessage& m : read_all(reader)) got.push_back(std::move(m));
      // After every read, the held bytes never exceed a capped body plus the longest header block
      // and its 4-byte blank line.
      EXPECT_LE(reader.pending(), 1000u + kLongestMessageHeader + 4);
    }
    // Every stream ends with two whole messages, so nothing may remain.
    EXPECT_EQ(reader.pending(), 0u);
    return got;
  }
};

TEST_P(LspBrokenFrame, IsRefusedOnceAndTheMessagesAfterItAreReadWhole) {
  const BrokenFrame& c = GetParam();
  // Two good frames follow the broken one, to show the reader recovers and loses neither.
  const std::string stream = c.bytes + frame_message("{\"next\":1}") + frame_message("{\"next\":2}");
  // The whole stream at once, single bytes, and 7-byte reads that cut headers and bodies at uneven
  // points.
  for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE("reads of " + std::to_string(piece) + " bytes");
    std::vector<FramedMessage> got = read_in_pieces(stream, piece);
    // With a short length the cut body first comes out as a good message; it is checked and
    // removed before the fault.
    if (c.cut_body) {
      ASSERT_FALSE(got.empty());
      EXPECT_TRUE(got.front().ok());
      EXPECT_EQ(got.front().body, c.cut_body);
      got.erase(got.begin());
    }
    // Exactly one refusal however the stream was split, then the two good messages.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FALSE(got[0].ok());
    EXPECT_NE(got[0].fault.find(c.fault), std::string::npos) << got[0].fault;
    EXPECT_EQ(got[1].body, "{\"next\":1}");
    EXPECT_EQ(got[2].body, "{\"next\":2}");
  }
}

// "negative" shares its fault text with "not_a_number", and "huge", "beyond_any_size" and
// "too_large" share theirs; the last case is a run of bytes longer than kLongestMessageHeader with
// no line end at all.
INSTANTIATE_TEST_SUITE_P(
    Frames, LspBrokenFrame,
    ::testing::Values(
        BrokenFrame{"no_length", "Content-Type: text/plain\r\n\r\n{\"lost\":1}", "without Content-Length"},
        BrokenFrame{"not_a_number", "Content-Length: 12x\r\n\r\n{\"lost\":12}", "not a number"},
        BrokenFrame{"negative", "Content-Length: -3\r\n\r\n{\"lost\":-3}", "not a number"},
        BrokenFrame{"doubled_header", "Content-Length: 5\r\nContent-Length: 7\r\n\r\n[1,2]", "given twice"},
        BrokenFrame{"no_colon", "hello\r\n\r\n", "not 'Name: value'"},
        BrokenFrame{"huge", "Content-Length: 9223372036854775807\r\n\r\n{\"lost\":0}", "more than the largest body"},
        BrokenFrame{"beyond_any_size", "Content-Length: 99999999999999999999999\r\n\r\n{}", "more than the largest"},
        BrokenFrame{"too_large", "Content-Length: 1001\r\n\r\n" + std::string(1001, 'x'), "more than the largest"},
        // The length is twice the body: the next header falls inside what it claims.
        BrokenFrame{"length_doubled", "Content-Length: 60\r\n\r\n{\"jsonrpc\":\"2.0\",\"method\":\"x\"}",
                    "runs past the body"},
        // The length is short: the rest of the body is read where a header should be.
        BrokenFrame{"length_short", "Content-Length: 5\r\n\r\n{\"half\":1}", "not 'Name: value'", "{\"hal"},
        BrokenFrame{"header_never_ends", std::string(kLongestMessageHeader + 10, 'a'), "longer than"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LspFraming, ABodyAboveTheCapIsRefusedAtOnceAndItsRestPassedOverWhenItComes) {
  // The same 1000-byte cap as the parameterised cases.
  MessageReader reader(1000);
  // Length 5000 is over the cap, so the header alone is enough to refuse; only the first bytes of
  // the body are fed.
  reader.feed("Content-Length: 5000\r\n\r\n{\"text\":\"");
  const std::vector<FramedMessage> refused = read_all(reader);
  ASSERT_EQ(refused.size(), 1u) << "refused before its body came";
  EXPECT_FALSE(refused[0].ok());
  EXPECT_LT(reader.pending(), 64u) << "nothing of the refused body is held";
  // The rest of that body, in a later read, holds what looks like a header block.
  reader.feed(std::string(3000, 'y') + "\\r\\nX-Junk: 1\r\n\r\nmore: 2\r\n\r\n" + std::string(1900, 'z') + "\"}");
  // None of the rest of the refused body, header-like lines included, may come out as a message.
  EXPECT_TRUE(read_all(reader).empty());
  reader.feed(frame_message("{\"next\":1}"));
  const std::vector<FramedMessage> after = read_all(reader);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].ok());
  // The frame after the refused body is read whole.
  EXPECT_EQ(after[0].body, "{\"next\":1}");
}

TEST(LspFraming, AHeaderThatNeverEndsIsDroppedNotHeldForever) {
  MessageReader reader;
  // 100 bytes past the longest header block, with no line end at all.
  reader.feed(std::string(kLongestMessageHeader + 100, 'a'));
  const std::vector<FramedMessage> got = read_all(reader);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].ok());
  // Fewer than 4 bytes stay held, so the long run is not kept waiting for a line end.
  EXPECT_LT(reader.pending(), 4u);
}

// Runs the program through a POSIX shell; on Windows windows_platform_test
// feeds the .exe the same frames through a file.
#if !defined(_WIN32)
TEST(LspProgram, AnswersTheRequestsAfterBrokenFramesAndEndsCleanly) {
  test::TempDir dir;
  // A good initialize, a header whose length is the largest signed 64-bit value, a negative length
  // with a body, then shutdown and exit.
  const std::string input = frame_message(request(1, "initialize", {{"capabilities", Json::object()}})) +
                            "Content-Length: 9223372036854775807\r\n\r\n" +
                            "Content-Length: -3\r\n\r\n{\"lost\":1}" + frame_message(request(2, "shutdown")) +
                            frame_message(notification("exit"));
  std::ofstream(dir.path() / "in", std::ios::binary) << input;
  // Runs the program with the lsp argument, standard input and output redirected to files through
  // the shell.
  const test::Outcome o =
      test::run_program(dir.path(), dir.path(), {"lsp"},
                        "<" + test::shell_quoted((dir.path() / "in").string()) + " >" +
                            test::shell_quoted((dir.path() / "out").string()));
  EXPECT_EQ(o.status, 0) << o.err;
  MessageReader reader;
  reader.feed(o.out);
  std::vector<Json> answers;
  for (const FramedMessage& m : read_all(reader)) {
    // Every answer the program wrote must frame cleanly.
    ASSERT_TRUE(m.ok()) << m.fault;
    answers.push_back(Json::parse(m.body));
  }
  ASSERT_EQ(answers.size(), 4u) << o.out;
  EXPECT_EQ(answers[0]["id"], 1);
  // -32700 is JSON-RPC's parse error: each of the two broken frames gets its own error answer, in
  // stream order.
  EXPECT_EQ(answers[1]["error"]["code"], -32700);
  EXPECT_EQ(answers[2]["error"]["code"], -32700);
  // Shutdown is still answered after both refusals, and the exit status above is 0.
  EXPECT_EQ(answers[3]["id"], 2);
  // Exactly two lines on standard error for this input.
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 2) << o.err;
}
#endif

// ---- documents ----

TEST(LspDocuments, UrisAndPathsRoundTripWithEscapes) {
  // Named in UTF-8, as the program names paths (a plain string is read in the
  // code page on Windows).
  const std::filesystem::path path = path_from_utf8("/home/autore/a b/Città_linea.txt");
  // The space and the two UTF-8 bytes of the accented letter become percent escapes.
  const std::string uri = uri_of_path(path);
  EXPECT_EQ(uri, "file:///home/autore/a%20b/Citt%C3%A0_linea.txt");
  EXPECT_EQ(path_of_uri(uri), path);
  // A localhost authority is dropped, leaving only the path.
  EXPECT_EQ(path_of_uri("file://localhost/x/y.txt"), std::filesystem::path("/x/y.txt"));
  // A scheme other than file gives no path.
  EXPECT_FALSE(path_of_uri("untitled:Untitled-1"));
  EXPECT_FALSE(path_of_uri("file:///x/%00y"));  // no NUL in a path
}

TEST(LspDocuments, PercentEscapesAreDecodedUpToTheLastByte) {
  const std::pair<const char*, const char*> cases[] = {
      {"file:///x/a%20", "/x/a "},               // the escape is the last thing in the URI
      {"file:///x/%41%42", "/x/AB"},
      {"file:///x/Citt%C3%A0_linea.txt", "/x/Citt\xC3\xA0_linea.txt"},
      {"file:///x/a%2", "/x/a%2"},               // cut short: kept as it is
      {"file:///x/a%zz", "/x/a%zz"},
  };
  // Each expected path is built from UTF-8, as the decoded bytes of the URI are; escapes cut short
  // or not hexadecimal stay as written.
  for (const auto& [uri, path] : cases) EXPECT_EQ(path_of_uri(uri), path_from_utf8(path)) << uri;
}

TEST(LspDocuments, EditorTextBecomesWindows1252WhenItCan) {
  // Text whose every character the code page has is converted to its single-byte form.
  EXPECT_EQ(description_bytes("CITT\xC3\x80 \xE2\x82\xAC").bytes, "CITT\xC0 \x80");
  // Such text is marked as not UTF-8.
  EXPECT_FALSE(description_bytes("CITT\xC3\x80").utf8);
  const DescriptionBytes kept = description_bytes("treno \xF0\x9F\x9A\x82");  // no such character in the code page
  // One character the code page lacks keeps the whole text in UTF-8, unchanged.
  EXPECT_TRUE(kept.utf8);
  EXPECT_EQ(kept.bytes, "treno \xF0\x9F\x9A\x82");
}

TEST(LspDocuments, ColumnsConvertBetweenBytesAndUtf16Units) {
  const std::string line =
      "a\xC3\xA0\xF0\x9F\x9A\x82"
      "b";  // a, à (2 bytes, 1 unit), 🚂 (4 bytes, 2 units), b
  // Byte columns here are 1-based, editor columns 0-based UTF-16 units: byte 4, where the 4-byte
  // character starts, is unit 2, after "a" and the 1-unit "à".
  EXPECT_EQ(editor_column(line, 1, true), 0);
  EXPECT_EQ(editor_column(line, 2, true), 1);
  EXPECT_EQ(editor_column(line, 4, true), 2);
  EXPECT_EQ(editor_column(line, 8, true), 4);
  // Byte 9 is one past the last byte and maps to unit 5, one past the last unit.
  EXPECT_EQ(editor_column(line, 9, true), 5);  // past the end
  // byte_column is the inverse: each unit at a character's start comes back to itself.
  for (int units : {0, 1, 2, 4}) EXPECT_EQ(editor_column(line, byte_column(line, units, true), true), units);
  // With utf8 false every byte is one unit, so byte 2 ("b") is unit 1, and unit 1 is byte 2 again.
  EXPECT_EQ(editor_column("\xE0"
                          "b",
                          2, false),
            1);  // one byte, one unit
  EXPECT_EQ(byte_column("\xE0"
                        "b",
                        1, false),
            2);
}

TEST(LspDocuments, APartnerIsFoundByItsNameOpenOrOnDisk) {
  test::TempDir dir;
  // Each file holds only a section header; pair_of is judged on names and presence.
  const auto touch = [&](const std::string& name) { std::ofstream(dir.path() / name) << "[generale]\n"; };
  touch("Linea_A_linea.txt");
  touch("Linea_A_20-.txt");
  touch("Linea_A_10-.txt");
  touch("Altra_5-.txt");
  // Nothing is open, so the choice rests on the files on disk alone.
  const auto none = [](const std::filesystem::path&) { return false; };
  const DescriptionPairPaths line = pair_of(dir.path() / "Linea_A_linea.txt", DescriptionFile::kLine, none);
  EXPECT_EQ(line.train, dir.path() / "Linea_A_10-.txt");  // the first by name
  EXPECT_EQ(line.identity.train_number, "10");
  // When one of the line's trains is open in the editor, it is preferred over the first by name.
  const auto twenty_open = [&](const std::filesystem::path& p) { return p == dir.path() / "Linea_A_20-.txt"; };
  EXPECT_EQ(pair_of(dir.path() / "Linea_A_linea.txt", DescriptionFile::kLine, twenty_open).train,
            dir.path() / "Linea_A_20-.txt");  // the open one first
  const DescriptionPairPaths train = pair_of(dir.path() / "Linea_A_20-.txt", DescriptionFile::kTrain, none);
  EXPECT_EQ(train.line, dir.path() / "Linea_A_linea.txt");
  EXPECT_EQ(train.identity.line_name, "Linea_A");
  // No file of the Altra line exists, so the train has no partner.
  EXPECT_TRUE(pair_of(dir.path() / "Altra_5-.txt", DescriptionFile::kTrain, none).line.empty());
  // role_of decides from the text, not the name: a "lunghezza percorso" entry makes a line, a
  // "segnale" entry a train.
  EXPECT_EQ(role_of("notes.txt", "[generale]\nlunghezza percorso, 1000\n"), DescriptionFile::kLine);
  EXPECT_EQ(role_of("notes.txt", "[generale]\nsegnale, 1000\n"), DescriptionFile::kTrain);
}

// A hidden file (an editor's backup, a half-written copy) is never taken as
// a partner, even beside a hidden line of the same name.
TEST(LspDocuments, AHiddenTrainIsNeverAPartner) {
  test::TempDir dir;
  const auto touch = [&](const std::string& name) { std::ofstream(dir.path() / name) << "[generale]\n"; };
  touch(".Nascosta_linea.txt");
  touch(".Nascosta_3-.txt");
  const auto none = [](const std::filesystem::path&) { return false; };
  // Claims every path is open, so the preference for open files cannot bring in a hidden train
  // either.
  const auto all = [](const std::filesystem::path&) { return true; };
  EXPECT_TRUE(pair_of(dir.path() / ".Nascosta_linea.txt", DescriptionFile::kLine, none).train.empty());
  EXPECT_TRUE(pair_of(dir.path() / ".Nascosta_linea.txt", DescriptionFile::kLine, all).train.empty());
  // More hidden trains beside the hidden line change nothing.
  touch(".Nascosta_4-.txt");
  touch(".Nascosta_5-.txt");
  EXPECT_TRUE(pair_of(dir.path() / ".Nascosta_linea.txt", DescriptionFile::kLine, none).train.empty());
}

// ---- the server ----

/// A server on a clock the test moves, and every message it sent (from
/// either of its threads).
class LspServerTest : public ::testing::Test {
 protected:
  // Bound on waiting for the server's checks to finish.
  static constexpr std::chrono::seconds kLimit{30};

  LspServerTest() {
    write(dir_.path() / "Firenze_Bologna_linea.txt", test::embedded_line_text());
    write(dir_.path() / "Firenze_Bologna_1536-.txt", test::embedded_train_text());
    // A change waits for 100 ms of quiet on the test's clock before it is checked.
    options_.debounce = std::chrono::milliseconds(100);
    // The server's time comes from now_, which only the tests advance, so what is due never
    // depends on real waiting.
    options_.now = [this] { return now_; };
  }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Created on first use, so a test can still set options_, such as check or checked_bytes, before
  // any message.
  LanguageServer& server() {
    if (!server_) {
      // Called from the server's worker as well as the test's thread, so storing and waking happen
      // under the mutex.
      server_ = std::make_unique<LanguageServer>(options_, [this](const std::string& body) {
        const std::lock_guard<std::mutex> lock(sent_mutex_);
        sent_.push_back(Json::parse(body));
        arrived_.notify_all();
      });
    }
    return *server_;
  }

  void clear_sent() {
    const std::lock_guard<std::mutex> lock(sent_mutex_);
    sent_.clear();
  }

  /// What the server sent since the last clearing.
  std::vector<Json> sent() const {
    const std::lock_guard<std::mutex> lock(sent_mutex_);
    return sent_;
  }

  // Clears the record, handles one message, and returns the last thing sent in response, or null
  // JSON if nothing was; due checks are not started here.
  Json send(const std::string& body) {
    clear_sent();
    server().handle(body);
    const std::vector<Json> now = sent();
    return now.empty() ? Json() : now.back();
  }

  /// Sends a request and returns its answer, once the checks it waits for have run.
  Json ask(int id, const std::string& method, const Json& params) {
    // Unlike send, this runs the due checks and waits for them, since a hover may wait for a
    // build; the answer is then picked by id among diagnostics and other messages.
    clear_sent();
    server().handle(request(id, method, params));
    server().run_due();
    EXPECT_TRUE(server().wait_idle(kLimit)) << "the checks did not finish";
    for (const Json& m : sent()) {
      if (m.contains("id") && m["id"] == id) return m;
    }
    ADD_FAILURE() << "no answer to request " << id;
    return Json();
  }

  // Both steps of the handshake; requests sent before them are refused.
  void initialize() {
    send(request(1, "initialize", {{"capabilities", Json::object()}}));
    send(notification("initialized"));
  }

  std::string uri(const std::string& name) const { return uri_of_path(dir_.path() / name); }
  std::string line_uri() const { return uri("Firenze_Bologna_linea.txt"); }
  std::string train_uri() const { return uri("Firenze_Bologna_1536-.txt"); }

  void open(const std::string& at, const std::string& text) {
    send(notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", at}, {"languageId", "scenario"}, {"version", 1}, {"text", text}}}}));
  }
  // A full-text change: the content change carries no range, so it replaces the whole buffer.
  void change(const std::string& at, const std::string& text, int version) {
    send(notification("textDocument/didChange", {{"textDocument", {{"uri", at}, {"version", version}}},
                                                 {"contentChanges", Json::array({{{"text", text}}})}}));
  }
  void close(const std::string& at) { send(notification("textDocument/didClose", {{"textDocument", {{"uri", at}}}})); }

  /// The diagnostics published for `at` since the last message, if any.
  std::optional<Json> published(const std::string& at) const {
    std::optional<Json> found;
    for (const Json& m : sent()) {
      if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == at) {
        found = m["params"]["diagnostics"];
      }
    }
    return found;
  }

  // Severity 1 is LSP's Error; warnings, information and hints are left out.
  std::vector<Json> errors_in(const Json& diagnostics) const {
    std::vector<Json> errors;
    for (const Json& d : diagnostics) {
      if (d["severity"] == 1) errors.push_back(d);
    }
    return errors;
  }

  /// The codes of the errors among `diagnostics`.
  static std::set<std::string> codes_in(const std::optional<Json>& diagnostics) {
    std::set<std::string> codes;
    for (const Json& d : diagnostics.value_or(Json::array())) {
      if (d["severity"] == 1) codes.insert(d["code"].get<std::string>());
    }
    return codes;
  }

  /// Starts the checks that are due and waits for them to be published.
  void run_due() {
    // Clears first, so published() sees only what this round of checks sent.
    clear_sent();
    server().run_due();
    ASSERT_TRUE(server().wait_idle(kLimit)) << "the checks did not finish";
  }

  test::TempDir dir_;
  // Starts at the clock's epoch; only the differences the tests add matter.
  Clock::time_point now_{};
  LanguageServerOptions options_;
  mutable std::mutex sent_mutex_;
  std::condition_variable arrived_;
  std::vector<Json> sent_;
  std::unique_ptr<LanguageServer> server_;  ///< last: its thread sends into the members above
};

/// The embedded train with one more line before `[codici]`; its line number.
std::pair<std::string, int> train_with(const std::string& line) {
  std::string text = test::embedded_train_text();
  // The new line goes just before [codici], so its 1-based number is one more than the line feeds
  // before that point.
  const std::size_t at = text.find("[codici]");
  const int number = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  text.insert(at, line + "\r\n");
  return {text, number};
}

TEST_F(LspServerTest, InitializeAnnouncesWhatTheServerDoes) {
  const Json answer = send(request(1, "initialize", {{"capabilities", Json::object()}}));
  EXPECT_EQ(answer["id"], 1);
  const Json& caps = answer["result"]["capabilities"];
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);  // ranged edits
  EXPECT_TRUE(caps["hoverProvider"].get<bool>());
  EXPECT_TRUE(caps["documentSymbolProvider"].get<bool>());
  EXPECT_TRUE(caps.contains("completionProvider"));
}

struct BadMessage {
  const char* name;
  std::string body;
  int code;
  // The id the error answer must carry; null where the body yields none.
  Json id;
};

void PrintTo(const BadMessage& c, std::ostream* out) { *out << c.name; }

// Gets the server fixture, so each case has its own fresh server.
class LspBadMessage : public LspServerTest, public ::testing::WithParamInterface<BadMessage> {};

TEST_P(LspBadMessage, GetsAnErrorResponse) {
  initialize();
  const Json answer = send(GetParam().body);
  // One message in, exactly one answer out.
  ASSERT_EQ(sent().size(), 1u);
  ASSERT_TRUE(answer.is_object() && answer.contains("error")) << answer.dump();
  ASSERT_TRUE(answer["error"].is_object()) << answer.dump();
  EXPECT_EQ(answer["error"]["code"], GetParam().code) << answer.dump();
  EXPECT_EQ(answer["id"], GetParam().id);
  // A bad message must not end the server.
  EXPECT_FALSE(server().exited());
  // And the server still answers.
  EXPECT_EQ(send(request(7, "shutdown"))["id"], 7);
}

// The codes are JSON-RPC's: -32700 parse error, -32600 invalid request, -32601 method not found,
// -32602 invalid params; only bodies that parse as an object with an id get that id back.
INSTANTIATE_TEST_SUITE_P(
    Messages, LspBadMessage,
    ::testing::Values(
        BadMessage{"not_json", "{\"jsonrpc\": \"2.0\", \"id\": 1,", -32700, nullptr},
        BadMessage{"not_an_object", "[1, 2, 3]", -32600, nullptr},
        BadMessage{"no_method", "{\"jsonrpc\":\"2.0\",\"id\":4}", -32600, 4},
        BadMessage{"method_not_a_string", "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":5}", -32600, 4},
        BadMessage{"unknown_method", request(5, "textDocument/teleport"), -32601, 5},
        BadMessage{"hover_without_position",
                   request(6, "textDocument/hover", {{"textDocument", {{"uri", "file:///x_linea.txt"}}}}), -32602, 6},
        BadMessage{
            "hover_with_a_text_line",
            request(6, "textDocument/hover",
                    {{"textDocument", {{"uri", "file:///x"}}}, {"position", {{"line", "one"}, {"character", 0}}}}),
            -32602, 6},
        BadMessage{"params_not_an_object", request(8, "textDocument/documentSymbol", Json::array()), -32602, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LspServerTest, RequestsBeforeInitializeAreRefusedAndUnknownNotificationsIgnored) {
  // -32002 is LSP's answer to a request sent before initialize.
  EXPECT_EQ(send(request(3, "textDocument/hover"))["error"]["code"], -32002);
  initialize();
  send(notification("$/setTrace", {{"value", "off"}}));
  send(notification("workspace/didChangeConfiguration", {{"settings", nullptr}}));
  // Unknown notifications get no answer at all, unlike unknown requests.
  EXPECT_TRUE(sent().empty());
}

TEST_F(LspServerTest, ExitAfterShutdownEndsWithZeroAndWithoutItWithOne) {
  initialize();
  EXPECT_TRUE(send(request(2, "shutdown"))["result"].is_null());
  // After shutdown, any further request is refused as invalid.
  EXPECT_EQ(send(request(3, "textDocument/hover"))["error"]["code"], -32600);
  send(notification("exit"));
  EXPECT_TRUE(server().exited());
  EXPECT_EQ(server().exit_status(), 0);

  // A second server that is initialized but never shut down: exit then gives status 1.
  LanguageServer other({}, [](const std::string&) {});
  other.handle(request(1, "initialize"));
  other.handle(notification("exit"));
  EXPECT_TRUE(other.exited());
  EXPECT_EQ(other.exit_status(), 1);
}

TEST_F(LspServerTest, TheEmbeddedSourcesOpenWithoutAnError) {
  initialize();
  open(line_uri(), windows1252_to_utf8(test::embedded_line_text()));
  run_due();
  const std::optional<Json> line = published(line_uri());
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(errors_in(*line).empty()) << line->dump(1);
  // Opening the train, with its line already open, checks the pair together, so both uris are
  // published.
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  ASSERT_TRUE(published(train_uri()).has_value());
  EXPECT_TRUE(errors_in(*published(train_uri())).empty());
  EXPECT_TRUE(published(line_uri()).has_value()) << "the partner is checked with it";
}

TEST_F(LspServerTest, AChangeIsCheckedOnceTypingStopsAndTheFaultLandsOnItsLine) {
  initialize();
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  // The cell of the signal at 2250 is taken twice: error 16.
  const auto [faulty, line] = train_with("segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
  change(train_uri(), faulty, 2);
  // 60 ms after version 2, version 3 arrives, and the 100 ms of quiet start again from here.
  now_ += std::chrono::milliseconds(60);
  change(train_uri(), faulty, 3);  // typing goes on: the delay starts again
  now_ += std::chrono::milliseconds(60);
  // 120 ms after the first change but only 60 after the last, so nothing is due yet.
  run_due();
  EXPECT_FALSE(published(train_uri()).has_value()) << "checked before the typing stopped";
  now_ += std::chrono::milliseconds(40);
  // 100 ms after the last change the check falls due exactly at now_.
  ASSERT_EQ(server().next_due(), now_);
  run_due();
  ASSERT_TRUE(published(train_uri()).has_value());
  const std::vector<Json> errors = errors_in(*published(train_uri()));
  ASSERT_EQ(errors.size(), 1u);
  const Json& d = errors[0];
  EXPECT_EQ(d["code"], "16");
  EXPECT_EQ(d["range"]["start"]["line"], line - 1);
  EXPECT_EQ(d["range"]["start"]["character"], 11);  // the position field, "2250"
  EXPECT_EQ(d["range"]["end"]["character"], 15);
  ASSERT_TRUE(d.contains("relatedInformation")) << d.dump();
  EXPECT_EQ(d["relatedInformation"][0]["location"]["uri"], train_uri());
  EXPECT_EQ(d["relatedInformation"][0]["location"]["range"]["start"]["line"], 43);  // the signal that holds the cell
  // The diagnostics carry the latest version, 3.
  EXPECT_EQ(sent().back()["params"]["version"], 3);
  // Nothing is left waiting to run.
  EXPECT_FALSE(server().next_due().has_value());
}

// The editor shows what the fault is and how to fix it; how the check came
// upon a later fault (the lines it left out) is for the terminal's --verbose.
TEST_F(LspServerTest, EachFaultSaysHowToFixItAndNotHowTheCheckFoundIt) {
  initialize();
  // Two signals, at 200 and 250, each a fault of its own on its own line.
  const auto [faulty, line] = train_with(
      "segnale,     200,   1, 5, 1,  0, 0,    0,  0,0,0, 0\r\n"
      "segnale,     250,   1, 5, 1,  0, 0,    0,  0,0,0, 0");
  open(train_uri(), windows1252_to_utf8(faulty));
  run_due();
  ASSERT_TRUE(published(train_uri()).has_value());
  const std::vector<Json> errors = errors_in(*published(train_uri()));
  ASSERT_GE(errors.size(), 2u) << published(train_uri())->dump(1);
  EXPECT_EQ(errors[0]["range"]["start"]["line"], line - 1);
  EXPECT_EQ(errors[1]["range"]["start"]["line"], line);
  for (const Json& e : errors) {
    const std::string message = e["message"].get<std::string>();
    SCOPED_TRACE(message);
    const std::size_t help = message.find("\nhelp: ");
    ASSERT_NE(help, std::string::npos);
    // "\nhelp: " takes 7 characters from help, so a size above help + 8 leaves at least 2
    // characters of advice.
    EXPECT_GT(message.size(), help + 8) << "a help line with nothing to say";
    // "leaving out" would describe how the check went on past an earlier fault, which belongs to
    // the terminal's output.
    EXPECT_EQ(message.find("leaving out"), std::string::npos);
  }
}

TEST_F(LspServerTest, AChangeToOneFileRepublishesBothOpenFilesOfThePair) {
  initialize();
  open(line_uri(), windows1252_to_utf8(test::embedded_line_text()));
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  std::string line = test::embedded_line_text();
  const std::size_t end = line.find("[fine]");
  // The 1-based number of the [fine] line, where the curve is inserted.
  const int number = 1 + static_cast<int>(std::count(line.begin(), line.begin() + static_cast<long>(end), '\n'));
  line.insert(end, "curvad9, 1000, 100\r\n");  // a curve without a class: error 103
  change(line_uri(), line, 2);
  // Exactly the 100 ms debounce after the change.
  now_ += std::chrono::milliseconds(100);
  run_due();
  ASSERT_TRUE(published(line_uri()).has_value());
  // The train, though unchanged, is republished because it is the open partner of the changed
  // line.
  ASSERT_TRUE(published(train_uri()).has_value());
  const std::vector<Json> errors = errors_in(*published(line_uri()));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["code"], "103");
  EXPECT_EQ(errors[0]["range"]["start"]["line"], number - 1);
  EXPECT_TRUE(errors_in(*published(train_uri())).empty());
}

// Solo has no line file in the directory, so the train is checked alone.
TEST_F(LspServerTest, AFileWithoutAPartnerGetsTheFaultsOfItsOwnHalf) {
  initialize();
  const std::string lone = uri("Solo_7-.txt");
  // The fault at 200 m is found from the train's own half.
  const auto [faulty, line] = train_with("segnale,     200,   1, 5, 1,  0, 0,    0,  0,0,0, 0");  // error 29
  open(lone, faulty);
  run_due();
  ASSERT_TRUE(published(lone).has_value());
  const std::vector<Json> errors = errors_in(*published(lone));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0]["code"], "29");
  EXPECT_EQ(errors[0]["range"]["start"]["line"], line - 1);
}

TEST_F(LspServerTest, ClosingAFileClearsItsDiagnostics) {
  initialize();
  const std::string lone = uri("Solo_linea.txt");
  open(lone, "[generale]\r\nlunghezza percorso, 2000000\r\n[fine]\r\n");  // error 1
  run_due();
  ASSERT_EQ(errors_in(*published(lone)).size(), 1u);
  // Closing publishes an empty list for the file, clearing its marks in the editor.
  send(notification("textDocument/didClose", {{"textDocument", {{"uri", lone}}}}));
  ASSERT_TRUE(published(lone).has_value());
  EXPECT_TRUE(published(lone)->empty());
}

TEST_F(LspServerTest, ColumnsCountUtf16UnitsOfTheEditorsText) {
  // A line description kept as UTF-8 (a character the code page lacks): the
  // field at fault lies after a two-unit character.
  initialize();
  const std::string lone = uri("Solo_linea.txt");
  const std::string text = "[generale]\r\n\r\nlunghezza percorso \xF0\x9F\x9A\x82,\t2000000\r\n[fine]\r\n";
  open(lone, text);
  run_due();
  const std::vector<Json> errors = errors_in(*published(lone));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["range"]["start"]["line"], 2);
  EXPECT_EQ(errors[0]["range"]["start"]["character"], 23);  // 19 + 2 units + ",\t"
  // The seven digits of 2000000 run from unit 23 to 30.
  EXPECT_EQ(errors[0]["range"]["end"]["character"], 30);
}

TEST_F(LspServerTest, HoverCompletionAndOutlineAnswerOnTheTextAsLastChanged) {
  initialize();
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  // A signal added while its check still waits: the hover checks first.
  const auto [text, line] = train_with("segnale,   30050,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
  change(train_uri(), text, 2);
  // Character 12 lies inside the position field, which spans units 11 to 16.
  const Json position = {{"line", line - 1}, {"character", 12}};
  const Json hover = ask(9, "textDocument/hover", {{"textDocument", {{"uri", train_uri()}}}, {"position", position}});
  const std::string markdown = hover["result"]["contents"]["value"];
  // 30050 m is shown as km 30.050, with the cell it takes.
  EXPECT_NE(markdown.find("km 30.050, cell 602"), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("placed by train file line " + std::to_string(line)), std::string::npos) << markdown;
  EXPECT_EQ(hover["result"]["range"],
            Json::parse(R"({"start":{"line":)" + std::to_string(line - 1) + R"(,"character":11},"end":{"line":)" +
                        std::to_string(line - 1) + R"(,"character":16}})"));
  EXPECT_TRUE(published(train_uri()).has_value()) << "the check before the hover publishes too";

  const Json completion =
      send(request(10, "textDocument/completion",
                   {{"textDocument", {{"uri", train_uri()}}}, {"position", {{"line", line - 1}, {"character", 0}}}}));
  // Ten completions at the start of a line, each a snippet (insertTextFormat 2) whose text begins
  // with its label.
  ASSERT_EQ(completion["result"]["items"].size(), 10u);
  for (const Json& item : completion["result"]["items"]) {
    EXPECT_EQ(item["insertTextFormat"], 2);
    EXPECT_EQ(item["insertText"].get<std::string>().rfind(item["label"].get<std::string>(), 0), 0u);
  }

  const Json symbols = send(request(11, "textDocument/documentSymbol", {{"textDocument", {{"uri", train_uri()}}}}));
  int signals = 0;
  for (const Json& section : symbols["result"]) {
    // A section's full range starts no later than its name.
    EXPECT_LE(section["range"]["start"]["line"], section["selectionRange"]["start"]["line"]);
    for (const Json& child : section.value("children", Json::array())) signals += child["kind"] == 24 ? 1 : 0;
  }
  // Kind 24, LSP's Event, marks a signal; 46 counts the one added by the change, as the outline
  // reads the text as last changed.
  EXPECT_EQ(signals, 46);
}

/// A ranged change of one document: each edit a range and its new text.
std::string ranged_change(const std::string& at, int version, const std::vector<std::tuple<int, int, int, int, std::string>>& edits) {
  // Each tuple is start line, start character, end line, end character and the new text; all edits
  // go into one notification.
  Json changes = Json::array();
  for (const auto& [l0, c0, l1, c1, text] : edits) {
    changes.push_back({{"range", {{"start", {{"line", l0}, {"character", c0}}}, {"end", {{"line", l1}, {"character", c1}}}}},
                       {"text", text}});
  }
  return notification("textDocument/didChange",
                      {{"textDocument", {{"uri", at}, {"version", version}}}, {"contentChanges", changes}});
}

TEST_F(LspServerTest, RangedEditsApplyToTheEditorsTextAndNeverReplaceIt) {
  initialize();
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  const auto [with_signal, line] = train_with("segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
  (void)with_signal;
  // Before the edits below, this 0-based line holds [codici].
  const int at = line - 1;  // 0-based: the line of [codici]
  // One change of two edits: the line typed in, then its position replaced by a
  // locomotive and the number (the second edit counts the first's text).
  send(ranged_change(train_uri(), 2,
                     {{at, 0, at, 0, "segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0\r\n"},
                      {at, 11, at, 15, "\xF0\x9F\x9A\x82 2250"}}));
  // The debounce after version 2 runs out.
  now_ += std::chrono::milliseconds(100);
  run_due();
  const std::vector<Json> errors = errors_in(published(train_uri()).value_or(Json::array()));
  ASSERT_EQ(errors.size(), 1u) << published(train_uri()).value_or(Json()).dump(1);
  // The position field now begins with a character that is not a digit.
  EXPECT_EQ(errors[0]["code"], "25");
  EXPECT_EQ(errors[0]["range"]["start"]["line"], at);
  EXPECT_EQ(errors[0]["range"]["start"]["character"], 11);
  EXPECT_EQ(errors[0]["range"]["end"]["character"], 18);  // 2 units, a blank, four digits
  // The message quotes the field as the author sees it.
  const std::string message = errors[0]["message"];
  EXPECT_NE(message.find("'\xF0\x9F\x9A\x82 2250'"), std::string::npos) << message;
  EXPECT_EQ(message.find("\xC3\xB0\xC5\xB8"), std::string::npos) << message;  // "ðŸ" of a misreading

  // An edit across the line end takes the line out again: the text is clean.
  send(ranged_change(train_uri(), 3, {{at - 1, 1000, at, 1000, ""}}));
  now_ += std::chrono::milliseconds(100);
  run_due();
  ASSERT_TRUE(published(train_uri()).has_value());
  EXPECT_TRUE(errors_in(*published(train_uri())).empty()) << published(train_uri())->dump(1);
  // The clean text is published for version 3.
  EXPECT_EQ(sent().back()["params"]["version"], 3);
}

TEST_F(LspServerTest, AChangeWithABadRangeLeavesTheTextAsItWas) {
  initialize();
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  // Two edits in one change: the first is valid, the second's end is removed just below.
  Json change = Json::parse(ranged_change(train_uri(), 2, {{0, 0, 0, 0, "segnale, 50\r\n"}, {3, 0, 3, 0, "x"}}));
  // With one edit lacking its end, the whole change must be refused, the valid first edit
  // included.
  change["params"]["contentChanges"][1]["range"].erase("end");
  send(change.dump());
  now_ += std::chrono::milliseconds(100);
  run_due();
  EXPECT_FALSE(published(train_uri()).has_value()) << "nothing changed, nothing to check";
  const Json symbols = send(request(4, "textDocument/documentSymbol", {{"textDocument", {{"uri", train_uri()}}}}));
  ASSERT_FALSE(symbols["result"].empty());
  // Had the first edit gone in, a segnale line would stand above [generale].
  EXPECT_EQ(symbols["result"][0]["name"], "[generale]") << "the first edit was not applied either";
}

struct UntitledCase {
  const char* name;
  std::string text;
  const char* code;
};

TEST_F(LspServerTest, AnUntitledBufferIsCheckedAsTheDescriptionItsTextIs) {
  initialize();
  const UntitledCase cases[] = {
      {"line", "[generale]\r\nlunghezza percorso, 2000000\r\n[fine]\r\n", "1"},
      {"train", train_with("segnale,     200,   1, 5, 1,  0, 0,    0,  0,0,0, 0").first, "29"},
  };
  int n = 0;
  for (const UntitledCase& c : cases) {
    // Each buffer gets its own untitled uri, with no name to tell a line from a train.
    const std::string at = "untitled:Untitled-" + std::to_string(++n);
    open(at, c.text);
    run_due();
    ASSERT_TRUE(published(at).has_value()) << c.name;
    // The code expected shows each buffer was checked as the kind of description its text is.
    EXPECT_EQ(codes_in(published(at)).count(c.code), 1u) << c.name << ": " << published(at)->dump(1);
  }
}

TEST_F(LspServerTest, AFaultOfNoFileIsShownOnTheFileChangedLastOnly) {
  // A slowdown whose approach points find their cells taken: 1250 and 12, of no file.
  const std::string line = "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n[fine]\r\n";
  const std::string train =
      "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    100\r\n"
      "rallentamento,   5000,   120,  500,  0,  0,  0\r\nabbattimento,  4800,  0\r\nabbattimento,  4750,  0\r\n"
      "abbattimento,  4700,  0\r\nabbattimento,  50,  100\r\n[fine]\r\n";
  // Both files are also on disk, so each is the other's partner.
  write(dir_.path() / "Prova_linea.txt", line);
  write(dir_.path() / "Prova_5-.txt", train);
  initialize();
  open(uri("Prova_linea.txt"), line);
  open(uri("Prova_5-.txt"), train);
  run_due();
  // A trailing line end changes the line file without changing what it describes.
  change(uri("Prova_linea.txt"), line + "\r\n", 2);
  now_ += std::chrono::milliseconds(100);
  run_due();
  // The faults of no file land on the file changed last, the line.
  EXPECT_EQ(codes_in(published(uri("Prova_linea.txt"))), (std::set<std::string>{"1250", "12"}));
  ASSERT_TRUE(published(uri("Prova_5-.txt")).has_value());
  // The train is republished, but without those faults.
  EXPECT_TRUE(codes_in(published(uri("Prova_5-.txt"))).empty());
  // Now the train is changed last, and the same faults move to it and leave the line.
  change(uri("Prova_5-.txt"), train + "\r\n", 2);
  now_ += std::chrono::milliseconds(100);
  run_due();
  EXPECT_EQ(codes_in(published(uri("Prova_5-.txt"))), (std::set<std::string>{"1250", "12"}));
  EXPECT_TRUE(codes_in(published(uri("Prova_linea.txt"))).empty());
}

TEST_F(LspServerTest, ClosingAFileChecksItsOpenPartnerAgainstTheFileOnDisk) {
  initialize();
  std::string short_line = test::embedded_line_text();
  short_line.replace(short_line.find("97000"), 5, "20000");  // the train's stations lie beyond
  open(line_uri(), short_line);
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  // The shortened line leaves the train's stations beyond its end, so the train has errors.
  ASSERT_FALSE(errors_in(published(train_uri()).value_or(Json::array())).empty());
  // Closing the line drops its buffer; the train is checked again with the line read from disk,
  // which is the full embedded one.
  close(line_uri());
  run_due();
  ASSERT_TRUE(published(train_uri()).has_value()) << "the partner was not checked again";
  EXPECT_TRUE(errors_in(*published(train_uri())).empty()) << published(train_uri())->dump(1);
}

/// The embedded line with its board at 3300 m (line 162) moved onto the cell
/// of the signal at 2250 m (train line 44): error 16 in the train file.
std::string line_with_board_on_a_signal() {
  std::string line = test::embedded_line_text();
  // 23 characters: the board's label and its position, which becomes 2250.
  line.replace(line.find("indicatori_vmax,  3300,"), 23, "indicatori_vmax,  2250,");
  return line;
}

TEST_F(LspServerTest, AFaultAnEditCausesInTheClosedPartnerShowsOnTheEditedLine) {
  initialize();
  open(line_uri(), windows1252_to_utf8(test::embedded_line_text()));
  run_due();
  change(line_uri(), windows1252_to_utf8(line_with_board_on_a_signal()), 2);
  now_ += std::chrono::milliseconds(100);
  run_due();
  const std::vector<Json> errors = errors_in(published(line_uri()).value_or(Json::array()));
  ASSERT_EQ(errors.size(), 1u) << published(line_uri()).value_or(Json()).dump(1);
  EXPECT_EQ(errors[0]["code"], "16");
  EXPECT_EQ(errors[0]["range"]["start"]["line"], 161);  // the board's line
  const std::string message = errors[0]["message"];
  EXPECT_EQ(message.rfind("this maximum-speed board takes cell 46, which the 'segnale' line 44 of the train file needs", 0), 0u)
      << message;
  ASSERT_TRUE(errors[0].contains("relatedInformation")) << errors[0].dump();
  const Json& related = errors[0]["relatedInformation"][0];
  EXPECT_EQ(related["location"]["uri"], train_uri()) << "the partner, read from disk";
  EXPECT_EQ(related["location"]["range"]["start"]["line"], 43);
  EXPECT_NE(related["message"].get<std::string>().find("error 16 here: signal on an occupied cell"), std::string::npos);
  EXPECT_FALSE(published(train_uri()).has_value()) << "a file not open gets nothing";
}

TEST_F(LspServerTest, WithBothFilesOpenACrossFileFaultShowsOnEachOfItsLines) {
  initialize();
  open(line_uri(), windows1252_to_utf8(test::embedded_line_text()));
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  change(line_uri(), windows1252_to_utf8(line_with_board_on_a_signal()), 2);
  now_ += std::chrono::milliseconds(100);
  run_due();
  const std::vector<Json> in_train = errors_in(published(train_uri()).value_or(Json::array()));
  const std::vector<Json> in_line = errors_in(published(line_uri()).value_or(Json::array()));
  // With both files open, each half gets one error for the same fault.
  ASSERT_EQ(in_train.size(), 1u);
  ASSERT_EQ(in_line.size(), 1u);
  // Each error sits on its own file's line and points to the other file.
  EXPECT_EQ(in_train[0]["range"]["start"]["line"], 43);
  EXPECT_EQ(in_train[0]["relatedInformation"][0]["location"]["uri"], line_uri());
  EXPECT_EQ(in_line[0]["range"]["start"]["line"], 161);
  EXPECT_EQ(in_line[0]["relatedInformation"][0]["location"]["uri"], train_uri());
  // Mended: both go.
  change(line_uri(), windows1252_to_utf8(test::embedded_line_text()), 3);
  now_ += std::chrono::milliseconds(100);
  run_due();
  EXPECT_TRUE(errors_in(published(line_uri()).value_or(Json::array({1}))).empty());
  EXPECT_TRUE(errors_in(published(train_uri()).value_or(Json::array({1}))).empty());
}

TEST_F(LspServerTest, HoverAndOutlineDescribeTheBuildWithTheFaultyLineLeftOut) {
  initialize();
  std::string train = test::embedded_train_text();
  train.replace(train.find("stazione,   26200,"), 18, "stazione,   26220,");  // VAIANO, line 30: error 8
  open(train_uri(), windows1252_to_utf8(train));
  run_due();
  const Json diagnostics = published(train_uri()).value_or(Json::array());
  EXPECT_EQ(codes_in(diagnostics), (std::set<std::string>{"8"}));
  // Severity 4 is LSP's Hint, and tag 1 (Unnecessary) lets the editor show the left-out line
  // faded.
  const auto hint = std::find_if(diagnostics.begin(), diagnostics.end(), [](const Json& d) { return d["severity"] == 4; });
  ASSERT_NE(hint, diagnostics.end()) << diagnostics.dump(1);
  EXPECT_EQ((*hint)["range"]["start"]["line"], 29);
  EXPECT_EQ((*hint)["tags"], Json::array({1}));
  EXPECT_EQ((*hint)["message"].get<std::string>().rfind("train line 30 left out: error 8", 0), 0u);

  // The signal at 2250 m, after the fault: the first build never placed it.
  const auto hover = [&](int id, int line, int character) {
    const Json answer = ask(id, "textDocument/hover",
                            {{"textDocument", {{"uri", train_uri()}}}, {"position", {{"line", line}, {"character", character}}}});
    return answer["result"].is_null() ? std::string() : answer["result"]["contents"]["value"].get<std::string>();
  };
  const std::string on_signal = hover(5, 43, 12);
  EXPECT_NE(on_signal.find("placed by train file line 44"), std::string::npos) << on_signal;
  // On the left-out line, the hover opens with the fault itself.
  const std::string on_vaiano = hover(6, 29, 2);
  EXPECT_EQ(on_vaiano.rfind("**train line 30 left out: error 8**", 0), 0u) << on_vaiano;

  const Json symbols = send(request(7, "textDocument/documentSymbol", {{"textDocument", {{"uri", train_uri()}}}}));
  int marked = 0;
  for (const Json& section : symbols["result"]) {
    for (const Json& child : section.value("children", Json::array())) {
      // Only the VAIANO station carries the left-out note in the outline.
      const bool left_out = child["detail"].get<std::string>().rfind("train line 30 left out: error 8", 0) == 0;
      EXPECT_EQ(left_out, child["name"] == "VAIANO") << child.dump();
      marked += left_out ? 1 : 0;
    }
  }
  EXPECT_EQ(marked, 1);
}

TEST_F(LspServerTest, TheOutlineOfAHugeDescriptionStopsAndSaysSo) {
  initialize();
  std::string text = "[generale]\r\n[segnali]\r\n";
  // 6000 signals, many more than the outline is allowed to hold.
  for (int i = 0; i < 6000; ++i) {
    text += "segnale, " + std::to_string(1000 + 100 * i) + ", 1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n";
  }
  open(uri("Grande_1-.txt"), text);
  // No check is run first; the outline is built from the text as opened.
  const Json symbols = send(request(5, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri("Grande_1-.txt")}}}}));
  std::size_t entries = 0;
  for (const Json& section : symbols["result"]) entries += 1 + section.value("children", Json::array()).size();
  // kLongestOutline entries, sections included, and one more that says the outline stops.
  EXPECT_EQ(entries, kLongestOutline + 1);
  const Json& last = symbols["result"].back();
  EXPECT_NE(last["name"].get<std::string>().find("stops"), std::string::npos) << last.dump();
  // On the line of the first entry left out: sections 1 and 2, then 4998 signals.
  EXPECT_EQ(last["range"]["start"]["line"], 2 + 4998);
}

TEST_F(LspServerTest, ALargerTextIsCheckedForFewerFaults) {
  std::vector<int> caps;
  options_.check = [&caps](const CheckRequest& r) {
    caps.push_back(r.max_faults);  // the worker is the only caller
    return check_scenario(r);
  };
  // Five signals more, each on the cell of one already there: five faults.
  std::string text = test::embedded_train_text();
  std::string extra;
  // Copies the first five signal lines that follow a CRLF; pasted again before [codici], each
  // lands on a cell already taken.
  for (std::size_t at = 0, found = 0; found < 5 && (at = text.find("\r\nsegnale,", at)) != std::string::npos; ++found) {
    // Skips the CRLF so the copy starts at "segnale".
    at += 2;
    extra += text.substr(at, text.find("\r\n", at) - at) + "\r\n";
  }
  text.insert(text.find("[codici]"), extra);
  // A byte budget three times the text plus 10; with it the server gives the check a cap of 3
  // faults.
  options_.checked_bytes = 3 * (test::embedded_line_text().size() + text.size()) + 10;
  initialize();
  open(train_uri(), windows1252_to_utf8(text));
  run_due();
  ASSERT_EQ(caps.size(), 1u);
  EXPECT_EQ(caps[0], 3);
  // Only three of the five faults are published.
  EXPECT_EQ(errors_in(published(train_uri()).value_or(Json::array())).size(), 3u);
}

/// A check that holds the worker until the test lets it go.
struct HeldCheck {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool released = false;
  int calls = 0;
  bool asked_to_stop = false;

  CheckResult operator()(const CheckRequest& request) {
    std::unique_lock<std::mutex> lock(mutex);
    // Only the first call is held, for at most 30 s or until released; later calls go straight to
    // the real check.
    if (++calls == 1) {
      entered = true;
      changed.notify_all();
      changed.wait_for(lock, std::chrono::seconds(30), [this] { return released; });
      // Records whether the server had asked this first check to stop by the time it was released.
      asked_to_stop = request.stop_requested && request.stop_requested();
    }
    // The lock is let go before the real check, so the test can take it while the check runs.
    lock.unlock();
    return check_scenario(request);
  }
};

TEST_F(LspServerTest, TheServerAnswersWhileACheckRunsAndDropsACheckOfAnOlderText) {
  // Shared, so the check stored in the options keeps it alive on the worker thread.
  auto held = std::make_shared<HeldCheck>();
  options_.check = [held](const CheckRequest& r) { return (*held)(r); };
  initialize();
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  clear_sent();
  // Started without waiting, since the first check blocks until released.
  server().run_due();
  {
    std::unique_lock<std::mutex> lock(held->mutex);
    // Waits until the worker is inside the held check.
    ASSERT_TRUE(held->changed.wait_for(lock, kLimit, [&] { return held->entered; }));
  }
  // The check holds the worker; the messages are answered all the same.
  const Json outline = send(request(20, "textDocument/documentSymbol", {{"textDocument", {{"uri", train_uri()}}}}));
  EXPECT_EQ(outline["id"], 20);
  EXPECT_FALSE(outline["result"].empty());
  const Json words = send(request(21, "textDocument/completion",
                                  {{"textDocument", {{"uri", train_uri()}}}, {"position", {{"line", 5}, {"character", 0}}}}));
  EXPECT_EQ(words["id"], 21);
  // A hover waits for the build of the text it is about.
  const auto [faulty, line] = train_with("segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
  // Version 2 arrives while the check of version 1 is still held.
  change(train_uri(), faulty, 2);
  clear_sent();
  server().handle(request(22, "textDocument/hover",
                          {{"textDocument", {{"uri", train_uri()}}}, {"position", {{"line", line - 1}, {"character", 12}}}}));
  EXPECT_TRUE(sent().empty()) << "answered from a build of another text";
  {
    const std::lock_guard<std::mutex> lock(held->mutex);
    // Releasing the worker lets the check of version 1 finish; the server must drop its result.
    held->released = true;
  }
  held->changed.notify_all();
  ASSERT_TRUE(server().wait_idle(kLimit));
  EXPECT_TRUE(held->asked_to_stop) << "the check of the older text was not told to stop";
  EXPECT_FALSE(published(train_uri()).has_value()) << "the check of the older text was published";
  // The debounce of version 2 runs out; its check runs, is published, and answers the waiting
  // hover.
  now_ += std::chrono::milliseconds(100);
  server().run_due();
  ASSERT_TRUE(server().wait_idle(kLimit));
  // Two calls: the dropped check of version 1 and the check of version 2.
  EXPECT_EQ(held->calls, 2);
  ASSERT_TRUE(published(train_uri()).has_value());
  EXPECT_EQ(codes_in(published(train_uri())).count("16"), 1u);
  std::optional<Json> hover;
  for (const Json& m : sent()) {
    if (m.value("id", Json()) == 22) hover = m;
  }
  ASSERT_TRUE(hover.has_value()) << "the waiting hover was not answered";
  // The answer comes from the new build: the added signal at 2250 m.
  EXPECT_NE(hover->dump().find("km 2.250"), std::string::npos) << hover->dump();
}

TEST_F(LspServerTest, AWaitingHoverCanBeCancelled) {
  auto held = std::make_shared<HeldCheck>();
  options_.check = [held](const CheckRequest& r) { return (*held)(r); };
  initialize();
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  // Not waited for: the first check blocks, so the hover below has to wait for its build.
  server().run_due();
  send(request(30, "textDocument/hover",
               {{"textDocument", {{"uri", train_uri()}}}, {"position", {{"line", 3}, {"character", 1}}}}));
  // -32800 is LSP's RequestCancelled; the cancel notification makes the server answer the waiting
  // hover with it at once.
  const Json cancelled = send(notification("$/cancelRequest", {{"id", 30}}));
  EXPECT_EQ(cancelled["id"], 30);
  EXPECT_EQ(cancelled["error"]["code"], -32800);
  {
    const std::lock_guard<std::mutex> lock(held->mutex);
    held->released = true;
  }
  held->changed.notify_all();
  clear_sent();
  ASSERT_TRUE(server().wait_idle(kLimit));
  // Once the worker is released, no message with an id goes out, so the hover is not answered a
  // second time.
  for (const Json& m : sent()) EXPECT_FALSE(m.contains("id")) << "answered twice: " << m.dump();
}

TEST_F(LspServerTest, TheTimeFromAChangeToItsDiagnosticsIsMeasured) {
  // The figure the server is held to is a benchmark's; this prints it for the log.
  initialize();
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  const auto [faulty, line] = train_with("segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
  change(train_uri(), faulty, 2);
  now_ += std::chrono::milliseconds(100);
  // Measured on the real clock from starting the due check to its publication; the debounce was
  // passed by moving now_.
  const auto start = std::chrono::steady_clock::now();
  run_due();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(published(train_uri()).has_value());
  std::cout << "didChange to publishDiagnostics after the delay, embedded scenario: " << ms << " ms\n";
}

}  // namespace
}  // namespace sb
