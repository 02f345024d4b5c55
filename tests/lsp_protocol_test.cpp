// The language server through its protocol: bytes in any splits, the
// answers to good and bad messages, and the diagnostics, hover, completion
// and outline an editor gets for the embedded descriptions, with a clock the
// test moves by hand.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "driver/lsp_documents.h"
#include "driver/lsp_message.h"
#include "driver/lsp_server.h"
#include "tests/test_support.h"
#include "text/windows1252.h"

namespace sb {
namespace {

using Json = nlohmann::json;
using Clock = LanguageServerOptions::Clock;

std::string request(int id, const std::string& method, const Json& params = Json::object()) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}}.dump();
}
std::string notification(const std::string& method, const Json& params = Json::object()) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}.dump();
}

// ---- framing ----

std::vector<FramedMessage> read_all(MessageReader& reader) {
  std::vector<FramedMessage> out;
  while (auto m = reader.next()) out.push_back(*m);
  return out;
}

TEST(LspFraming, AMessageSplitAtEveryByteComesOutWhole) {
  const std::string body = request(1, "initialize");
  const std::string bytes = frame_message(body) + frame_message("{}");
  MessageReader reader;
  std::vector<FramedMessage> got;
  for (char c : bytes) {
    reader.feed(std::string_view(&c, 1));
    for (FramedMessage& m : read_all(reader)) got.push_back(std::move(m));
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].body, body);
  EXPECT_EQ(got[1].body, "{}");
  EXPECT_EQ(reader.pending(), 0u);
}

TEST(LspFraming, SeveralMessagesInOneReadComeOutInOrder) {
  std::string bytes;
  for (int i = 0; i < 5; ++i) bytes += frame_message(request(i, "m" + std::to_string(i)));
  bytes += "Content-Length: 4\r\n";  // the start of a sixth
  MessageReader reader;
  reader.feed(bytes);
  const std::vector<FramedMessage> got = read_all(reader);
  ASSERT_EQ(got.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Json::parse(got[static_cast<std::size_t>(i)].body)["id"], i);
  reader.feed("\r\nnull");
  const std::vector<FramedMessage> last = read_all(reader);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].body, "null");
}

TEST(LspFraming, HeaderNamesIgnoreCaseAndOtherHeadersArePassedOver) {
  MessageReader reader;
  reader.feed("content-length:  2 \r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[]");
  const std::vector<FramedMessage> got = read_all(reader);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].ok());
  EXPECT_EQ(got[0].body, "[]");
}

struct BadHeader {
  const char* name;
  std::string bytes;
  const char* fault;
};

void PrintTo(const BadHeader& c, std::ostream* out) { *out << c.name; }

class LspBadHeader : public ::testing::TestWithParam<BadHeader> {};

TEST_P(LspBadHeader, IsRefusedAndTheNextMessageStillReads) {
  MessageReader reader(1000);
  reader.feed(GetParam().bytes + frame_message("{\"next\":1}"));
  const std::vector<FramedMessage> got = read_all(reader);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_FALSE(got[0].ok());
  EXPECT_NE(got[0].fault.find(GetParam().fault), std::string::npos) << got[0].fault;
  EXPECT_TRUE(got[1].ok());
  EXPECT_EQ(got[1].body, "{\"next\":1}");
}

INSTANTIATE_TEST_SUITE_P(
    Headers, LspBadHeader,
    ::testing::Values(BadHeader{"no_length", "Content-Type: text/plain\r\n\r\n", "without Content-Length"},
                      BadHeader{"not_a_number", "Content-Length: 12x\r\n\r\n", "not a number"},
                      BadHeader{"negative", "Content-Length: -3\r\n\r\n", "not a number"},
                      BadHeader{"no_colon", "hello\r\n\r\n", "without ':'"},
                      BadHeader{"too_large", "Content-Length: 1001\r\n\r\n" + std::string(1001, 'x'),
                                "more than the largest body"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LspFraming, AHeaderThatNeverEndsIsDroppedNotHeldForever) {
  MessageReader reader;
  reader.feed(std::string(kLongestMessageHeader + 100, 'a'));
  const std::vector<FramedMessage> got = read_all(reader);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_FALSE(got[0].ok());
  EXPECT_LT(reader.pending(), 4u);
}

// ---- documents ----

TEST(LspDocuments, UrisAndPathsRoundTripWithEscapes) {
  const std::filesystem::path path = "/home/autore/a b/Città_linea.txt";
  const std::string uri = uri_of_path(path);
  EXPECT_EQ(uri, "file:///home/autore/a%20b/Citt%C3%A0_linea.txt");
  EXPECT_EQ(path_of_uri(uri), path);
  EXPECT_EQ(path_of_uri("file://localhost/x/y.txt"), std::filesystem::path("/x/y.txt"));
  EXPECT_FALSE(path_of_uri("untitled:Untitled-1"));
  EXPECT_FALSE(path_of_uri("file:///x/%00y"));  // no NUL in a path
}

TEST(LspDocuments, EditorTextBecomesWindows1252WhenItCan) {
  EXPECT_EQ(description_bytes("CITT\xC3\x80 \xE2\x82\xAC").bytes, "CITT\xC0 \x80");
  EXPECT_FALSE(description_bytes("CITT\xC3\x80").utf8);
  const DescriptionBytes kept = description_bytes("treno \xF0\x9F\x9A\x82");  // no such character in the code page
  EXPECT_TRUE(kept.utf8);
  EXPECT_EQ(kept.bytes, "treno \xF0\x9F\x9A\x82");
}

TEST(LspDocuments, ColumnsConvertBetweenBytesAndUtf16Units) {
  const std::string line =
      "a\xC3\xA0\xF0\x9F\x9A\x82"
      "b";  // a, à (2 bytes, 1 unit), 🚂 (4 bytes, 2 units), b
  EXPECT_EQ(editor_column(line, 1, true), 0);
  EXPECT_EQ(editor_column(line, 2, true), 1);
  EXPECT_EQ(editor_column(line, 4, true), 2);
  EXPECT_EQ(editor_column(line, 8, true), 4);
  EXPECT_EQ(editor_column(line, 9, true), 5);  // past the end
  for (int units : {0, 1, 2, 4}) EXPECT_EQ(editor_column(line, byte_column(line, units, true), true), units);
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
  const auto touch = [&](const std::string& name) { std::ofstream(dir.path() / name) << "[generale]\n"; };
  touch("Linea_A_linea.txt");
  touch("Linea_A_20-.txt");
  touch("Linea_A_10-.txt");
  touch("Altra_5-.txt");
  const auto none = [](const std::filesystem::path&) { return false; };
  const DescriptionPairPaths line = pair_of(dir.path() / "Linea_A_linea.txt", DescriptionFile::kLine, none);
  EXPECT_EQ(line.train, dir.path() / "Linea_A_10-.txt");  // the first by name
  EXPECT_EQ(line.identity.train_number, "10");
  const auto twenty_open = [&](const std::filesystem::path& p) { return p == dir.path() / "Linea_A_20-.txt"; };
  EXPECT_EQ(pair_of(dir.path() / "Linea_A_linea.txt", DescriptionFile::kLine, twenty_open).train,
            dir.path() / "Linea_A_20-.txt");  // the open one first
  const DescriptionPairPaths train = pair_of(dir.path() / "Linea_A_20-.txt", DescriptionFile::kTrain, none);
  EXPECT_EQ(train.line, dir.path() / "Linea_A_linea.txt");
  EXPECT_EQ(train.identity.line_name, "Linea_A");
  EXPECT_TRUE(pair_of(dir.path() / "Altra_5-.txt", DescriptionFile::kTrain, none).line.empty());
  EXPECT_EQ(role_of("notes.txt", "[generale]\nlunghezza percorso, 1000\n"), DescriptionFile::kLine);
  EXPECT_EQ(role_of("notes.txt", "[generale]\nsegnale, 1000\n"), DescriptionFile::kTrain);
}

// ---- the server ----

/// A server on a clock the test moves, and every message it sent.
class LspServerTest : public ::testing::Test {
 protected:
  LspServerTest() {
    write(dir_.path() / "Firenze_Bologna_linea.txt", test::embedded_line_text());
    write(dir_.path() / "Firenze_Bologna_1536-.txt", test::embedded_train_text());
  }

  static void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  LanguageServer& server() {
    if (!server_) {
      LanguageServerOptions options;
      options.debounce = std::chrono::milliseconds(100);
      options.now = [this] { return now_; };
      server_ = std::make_unique<LanguageServer>(
          options, [this](const std::string& body) { sent_.push_back(Json::parse(body)); });
    }
    return *server_;
  }

  Json send(const std::string& body) {
    sent_.clear();
    server().handle(body);
    return sent_.empty() ? Json() : sent_.back();
  }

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
  void change(const std::string& at, const std::string& text, int version) {
    send(notification("textDocument/didChange", {{"textDocument", {{"uri", at}, {"version", version}}},
                                                 {"contentChanges", Json::array({{{"text", text}}})}}));
  }

  /// The diagnostics published for `at` since the last message, if any.
  std::optional<Json> published(const std::string& at) const {
    std::optional<Json> found;
    for (const Json& m : sent_) {
      if (m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == at) {
        found = m["params"]["diagnostics"];
      }
    }
    return found;
  }

  std::vector<Json> errors_in(const Json& diagnostics) const {
    std::vector<Json> errors;
    for (const Json& d : diagnostics) {
      if (d["severity"] == 1) errors.push_back(d);
    }
    return errors;
  }

  void run_due() {
    sent_.clear();
    server().run_due();
  }

  test::TempDir dir_;
  Clock::time_point now_{};
  std::unique_ptr<LanguageServer> server_;
  std::vector<Json> sent_;
};

/// The embedded train with one more line before `[codici]`; its line number.
std::pair<std::string, int> train_with(const std::string& line) {
  std::string text = test::embedded_train_text();
  const std::size_t at = text.find("[codici]");
  const int number = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  text.insert(at, line + "\r\n");
  return {text, number};
}

TEST_F(LspServerTest, InitializeAnnouncesWhatTheServerDoes) {
  const Json answer = send(request(1, "initialize", {{"capabilities", Json::object()}}));
  EXPECT_EQ(answer["id"], 1);
  const Json& caps = answer["result"]["capabilities"];
  EXPECT_EQ(caps["textDocumentSync"]["change"], 1);  // full text
  EXPECT_TRUE(caps["hoverProvider"].get<bool>());
  EXPECT_TRUE(caps["documentSymbolProvider"].get<bool>());
  EXPECT_TRUE(caps.contains("completionProvider"));
}

struct BadMessage {
  const char* name;
  std::string body;
  int code;
  Json id;
};

void PrintTo(const BadMessage& c, std::ostream* out) { *out << c.name; }

class LspBadMessage : public LspServerTest, public ::testing::WithParamInterface<BadMessage> {};

TEST_P(LspBadMessage, GetsAnErrorResponse) {
  initialize();
  const Json answer = send(GetParam().body);
  ASSERT_EQ(sent_.size(), 1u);
  ASSERT_TRUE(answer.is_object() && answer.contains("error")) << answer.dump();
  ASSERT_TRUE(answer["error"].is_object()) << answer.dump();
  EXPECT_EQ(answer["error"]["code"], GetParam().code) << answer.dump();
  EXPECT_EQ(answer["id"], GetParam().id);
  EXPECT_FALSE(server().exited());
  // And the server still answers.
  EXPECT_EQ(send(request(7, "shutdown"))["id"], 7);
}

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
  EXPECT_EQ(send(request(3, "textDocument/hover"))["error"]["code"], -32002);
  initialize();
  send(notification("$/setTrace", {{"value", "off"}}));
  send(notification("workspace/didChangeConfiguration", {{"settings", nullptr}}));
  EXPECT_TRUE(sent_.empty());
}

TEST_F(LspServerTest, ExitAfterShutdownEndsWithZeroAndWithoutItWithOne) {
  initialize();
  EXPECT_TRUE(send(request(2, "shutdown"))["result"].is_null());
  EXPECT_EQ(send(request(3, "textDocument/hover"))["error"]["code"], -32600);
  send(notification("exit"));
  EXPECT_TRUE(server().exited());
  EXPECT_EQ(server().exit_status(), 0);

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
  now_ += std::chrono::milliseconds(60);
  change(train_uri(), faulty, 3);  // typing goes on: the delay starts again
  now_ += std::chrono::milliseconds(60);
  run_due();
  EXPECT_FALSE(published(train_uri()).has_value()) << "checked before the typing stopped";
  now_ += std::chrono::milliseconds(40);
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
  EXPECT_EQ(sent_.back()["params"]["version"], 3);
  EXPECT_FALSE(server().next_due().has_value());
}

TEST_F(LspServerTest, AChangeToOneFileRepublishesBothOpenFilesOfThePair) {
  initialize();
  open(line_uri(), windows1252_to_utf8(test::embedded_line_text()));
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  std::string line = test::embedded_line_text();
  const std::size_t end = line.find("[fine]");
  const int number = 1 + static_cast<int>(std::count(line.begin(), line.begin() + static_cast<long>(end), '\n'));
  line.insert(end, "curvad9, 1000, 100\r\n");  // a curve without a class: error 103
  change(line_uri(), line, 2);
  now_ += std::chrono::milliseconds(100);
  run_due();
  ASSERT_TRUE(published(line_uri()).has_value());
  ASSERT_TRUE(published(train_uri()).has_value());
  const std::vector<Json> errors = errors_in(*published(line_uri()));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["code"], "103");
  EXPECT_EQ(errors[0]["range"]["start"]["line"], number - 1);
  EXPECT_TRUE(errors_in(*published(train_uri())).empty());
}

TEST_F(LspServerTest, AFileWithoutAPartnerGetsTheFaultsOfItsOwnHalf) {
  initialize();
  const std::string lone = uri("Solo_7-.txt");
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
  EXPECT_EQ(errors[0]["range"]["end"]["character"], 30);
}

TEST_F(LspServerTest, HoverCompletionAndOutlineAnswerOnTheTextAsLastChanged) {
  initialize();
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  // A signal added while its check still waits: the hover checks first.
  const auto [text, line] = train_with("segnale,   30050,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
  change(train_uri(), text, 2);
  const Json position = {{"line", line - 1}, {"character", 12}};
  const Json hover =
      send(request(9, "textDocument/hover", {{"textDocument", {{"uri", train_uri()}}}, {"position", position}}));
  const std::string markdown = hover["result"]["contents"]["value"];
  EXPECT_NE(markdown.find("km 30.050, cell 602"), std::string::npos) << markdown;
  EXPECT_NE(markdown.find("placed by train file line " + std::to_string(line)), std::string::npos) << markdown;
  EXPECT_EQ(hover["result"]["range"],
            Json::parse(R"({"start":{"line":)" + std::to_string(line - 1) + R"(,"character":11},"end":{"line":)" +
                        std::to_string(line - 1) + R"(,"character":16}})"));
  EXPECT_TRUE(published(train_uri()).has_value()) << "the check before the hover publishes too";

  const Json completion =
      send(request(10, "textDocument/completion",
                   {{"textDocument", {{"uri", train_uri()}}}, {"position", {{"line", line - 1}, {"character", 0}}}}));
  ASSERT_EQ(completion["result"]["items"].size(), 10u);
  for (const Json& item : completion["result"]["items"]) {
    EXPECT_EQ(item["insertTextFormat"], 2);
    EXPECT_EQ(item["insertText"].get<std::string>().rfind(item["label"].get<std::string>(), 0), 0u);
  }

  const Json symbols = send(request(11, "textDocument/documentSymbol", {{"textDocument", {{"uri", train_uri()}}}}));
  int signals = 0;
  for (const Json& section : symbols["result"]) {
    EXPECT_LE(section["range"]["start"]["line"], section["selectionRange"]["start"]["line"]);
    for (const Json& child : section.value("children", Json::array())) signals += child["kind"] == 24 ? 1 : 0;
  }
  EXPECT_EQ(signals, 46);
}

TEST_F(LspServerTest, TheTimeFromAChangeToItsDiagnosticsIsMeasured) {
  // The figure the server is held to is a benchmark's; this prints it for the log.
  initialize();
  open(train_uri(), windows1252_to_utf8(test::embedded_train_text()));
  run_due();
  const auto [faulty, line] = train_with("segnale,   2250,   2, 3, 1,  1, 0,    0,  0,0,0, 0");
  change(train_uri(), faulty, 2);
  now_ += std::chrono::milliseconds(100);
  const auto start = std::chrono::steady_clock::now();
  run_due();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(published(train_uri()).has_value());
  std::cout << "didChange to publishDiagnostics after the delay, embedded scenario: " << ms << " ms\n";
}

}  // namespace
}  // namespace sb
