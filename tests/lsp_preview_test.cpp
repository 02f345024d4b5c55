// The preview page of an editor's buffers: the language server started with a
// preview port serves the picture of the text as typed, not as saved, and a
// click on the page becomes a request to the editor to show that line.

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lsp/lsp_documents.h"
#include "lsp/lsp_server.h"
#include "preview/preview_site.h"
#include "tests/http_test_client.h"
#include "tests/test_support.h"
#include "text/windows1252.h"

namespace sb {
namespace {

using Json = nlohmann::json;

// ---- the /show route of the page's site ----

struct ShowCase {
  // Label printed with each failing expectation so the row that failed can be told apart.
  const char* name;
  std::string method;
  std::string target;
  bool editor;     ///< an editor follows the page
  // Status the site must give: 200 when passed on, 404 with no editor or a file the callback
  // refuses, 405 for a GET or a POST to another path, 400 for a line that is missing, zero, not a
  // number or too large.
  int status;
  bool passed_on;  ///< the editor was asked
};

TEST(PreviewShowLine, OnlyAPostWithAFileAndALineReachesTheEditor) {
  const ShowCase cases[] = {
      {"passed on", "POST", "/show?file=train&line=30", true, 200, true},
      {"parameters in any order", "POST", "/show?line=7&file=line", true, 200, true},
      {"no editor", "POST", "/show?file=train&line=30", false, 404, false},
      {"a GET changes nothing", "GET", "/show?file=train&line=30", true, 405, false},
      {"no line", "POST", "/show?file=train", true, 400, false},
      {"line 0", "POST", "/show?file=train&line=0", true, 400, false},
      {"not a number", "POST", "/show?file=train&line=3x", true, 400, false},
      {"a huge number", "POST", "/show?file=train&line=99999999999", true, 400, false},
      {"another file", "POST", "/show?file=notes&line=3", true, 404, false},
      {"a POST elsewhere", "POST", "/scenario.json", true, 405, false},
  };
  // Each row gets a fresh site and a fresh list of calls, so the count checked at the end belongs
  // to that row alone.
  for (const ShowCase& c : cases) {
    std::vector<std::pair<std::string, int>> asked;
    // Accepts only the names "line" and "train" and records nothing for any other, so the "notes"
    // row is never counted as asked, whether or not the site reaches the callback.
    ShowLineRequest show = [&](std::string_view file, int line) {
      if (file != "line" && file != "train") return false;
      asked.emplace_back(std::string(file), line);
      return true;
    };
    // The callback is handed over only when the row has an editor; otherwise nullptr, which the
    // "no editor" row expects to answer 404.
    const PreviewSite site({"127.0.0.1", 8750}, "", c.editor ? show : nullptr);
    RequestHead request;
    request.method = c.method;
    request.target = c.target;
    // Host and Origin match the site's own address, so only the method and target differ between
    // rows.
    request.host = "127.0.0.1:8750";
    request.origin = "http://127.0.0.1:8750";
    PreviewState state;
    // The rows are about the /show route and never look at the scene, so an empty default build is
    // enough for the state.
    state.build = std::make_shared<const PreviewBuild>();
    const HttpAnswer answer = site.answer(request, state);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(asked.size(), c.passed_on ? 1u : 0u) << c.name;
  }
}

TEST(PreviewShowLine, AnotherOriginOrNoTokenIsRefusedBeforeTheEditorIsAsked) {
  int asked = 0;
  // The callback counts every call and always returns true, so any call made despite a refusal
  // would show in asked.
  const PreviewSite site({"127.0.0.1", 8750}, "secret", [&](std::string_view, int) { return ++asked > 0; });
  PreviewState state;
  state.build = std::make_shared<const PreviewBuild>();
  RequestHead request;
  request.method = "POST";
  request.host = "127.0.0.1:8750";
  // The right Host, but no token and no Origin: refused.
  request.target = "/show?file=train&line=3";  // no token
  EXPECT_EQ(site.answer(request, state).status, 403);
  request.target = "/show?file=train&line=3&token=secret";
  // The right token now, but an origin that is not the site's own: still refused.
  request.origin = "http://evil.example";
  EXPECT_EQ(site.answer(request, state).status, 403);
  // Neither refusal reached the editor.
  EXPECT_EQ(asked, 0);
  request.origin = "http://127.0.0.1:8750";
  // Token and matching origin together are accepted, and the editor is asked exactly once.
  EXPECT_EQ(site.answer(request, state).status, 200);
  EXPECT_EQ(asked, 1);
}

// ---- the language server with its page ----

class LspPreviewTest : public ::testing::Test {
 protected:
  // Bound on waiting for the server's checks to go idle.
  static constexpr std::chrono::seconds kLimit{30};

  LspPreviewTest() {
    // Binary mode keeps the embedded bytes and their line ends exactly as given, with no newline
    // translation on Windows.
    std::ofstream(dir_.path() / "Firenze_Bologna_linea.txt", std::ios::binary) << test::embedded_line_text();
    std::ofstream(dir_.path() / "Firenze_Bologna_1536-.txt", std::ios::binary) << test::embedded_train_text();
  }

  void start(LanguageServerOptions options, const Json& initialize_params) {
    // The sink is called from the server's threads as well as this one, so each body is parsed and
    // stored under the mutex and waiters are woken.
    server_ = std::make_unique<LanguageServer>(std::move(options), [this](const std::string& body) {
      const std::lock_guard<std::mutex> lock(mutex_);
      sent_.push_back(Json::parse(body));
      arrived_.notify_all();
    });
    // page_address reads the messages straight after start without waiting, so the message with
    // the page's address has to be sent while initialize is handled.
    server_->handle(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", initialize_params}}.dump());
  }

  // Returns a copy, so callers can walk it while the server goes on sending.
  std::vector<Json> sent() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return sent_;
  }

  /// The page's port and token from the message the server showed.
  bool page_address(int& port, std::string& token) {
    for (const Json& m : sent()) {
      if (m.value("method", "") != "window/showMessage") continue;
      std::smatch found;
      const std::string text = m["params"]["message"];
      // Takes the first shown message that holds a loopback URL with a port and a lowercase
      // hexadecimal token.
      if (std::regex_search(text, found, std::regex("http://127\\.0\\.0\\.1:([0-9]+)/\\?token=([0-9a-f]+)"))) {
        port = std::stoi(found[1]);
        token = found[2];
        return true;
      }
    }
    return false;
  }

  std::string train_uri() const { return uri_of_path(dir_.path() / "Firenze_Bologna_1536-.txt"); }

  test::TempDir dir_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Json> sent_;
  std::unique_ptr<LanguageServer> server_;  ///< last: its threads send into the members above
};

TEST_F(LspPreviewTest, ThePageShowsTheBufferAsTypedAndAClickShowsTheLineInTheEditor) {
  LanguageServerOptions options;
  // Port 0 still asks for a page; the port actually used is read back from the shown message.
  options.preview_port = 0;
  start(options, {{"capabilities", Json::object()}});
  int port = 0;
  std::string token;
  ASSERT_TRUE(page_address(port, token)) << "no address shown";

  // A station typed but not saved: the disk still holds the embedded train.
  std::string typed = test::embedded_train_text();
  const std::string station = "stazione,   33000, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,    0,   0, 0, 0, NON SALVATA";
  // The new station goes in before the one at 36700 in the buffer only; the file on disk keeps the
  // embedded train written by the fixture.
  typed.insert(typed.find("stazione,   36700"), station + "\r\n");
  server_->handle(Json{{"jsonrpc", "2.0"},
                       {"method", "textDocument/didOpen"},
                       {"params", {{"textDocument", {{"uri", train_uri()}, {"languageId", "scenario"}, {"version", 1},
                                                     {"text", windows1252_to_utf8(typed)}}}}}}
                      .dump());
  // run_due starts the check of the opened buffer; waiting until idle means the page's build
  // reflects it before the page is fetched.
  server_->run_due();
  ASSERT_TRUE(server_->wait_idle(std::chrono::milliseconds(kLimit)));

  const std::optional<test::HttpReply> page =
      test::http_request(port, "GET", "/scenario.json?token=" + token, "Host: 127.0.0.1:" + std::to_string(port) + "\r\n");
  ASSERT_TRUE(page.has_value());
  ASSERT_EQ(page->status, 200);
  const Json scene = Json::parse(page->body);
  EXPECT_TRUE(scene["sources"]["editor"].get<bool>());
  bool unsaved = false;
  // The station named NON SALVATA exists only in the typed buffer, so finding it proves the page
  // was built from the editor's text.
  for (const Json& s : scene["stations"]) unsaved = unsaved || s["name"] == "NON SALVATA";
  EXPECT_TRUE(unsaved) << "the page shows the file as saved, not as typed";

  // A click arrives as a POST carrying the token and an Origin equal to the page's own address;
  // the line is 1-based.
  const std::optional<test::HttpReply> click = test::http_request(
      port, "POST", "/show?file=train&line=30&token=" + token,
      "Host: 127.0.0.1:" + std::to_string(port) + "\r\nOrigin: http://127.0.0.1:" + std::to_string(port) + "\r\n");
  ASSERT_TRUE(click.has_value());
  EXPECT_EQ(click->status, 200);
  std::optional<Json> shown;
  for (const Json& m : sent()) {
    if (m.value("method", "") == "window/showDocument") shown = m;
  }
  ASSERT_TRUE(shown.has_value()) << "the editor was not asked to show the line";
  // showDocument is a request from the server, so it carries an id that the editor's answer will
  // echo.
  EXPECT_TRUE((*shown).contains("id"));
  EXPECT_EQ((*shown)["params"]["uri"], train_uri());
  EXPECT_EQ((*shown)["params"]["selection"]["start"]["line"], 29);
  // The editor's answer to that request is taken quietly.
  const std::size_t before = sent().size();
  // The answer echoes the request's id; the server must neither reply to it nor treat it as an
  // unknown message.
  server_->handle(Json{{"jsonrpc", "2.0"}, {"id", (*shown)["id"]}, {"result", {{"success", true}}}}.dump());
  EXPECT_EQ(sent().size(), before);
}

TEST_F(LspPreviewTest, TheEditorCanAskForThePageInItsInitializationOptions) {
  // Default options ask for no page; only the editor's previewPort in initializationOptions does.
  start(LanguageServerOptions{}, {{"capabilities", Json::object()}, {"initializationOptions", {{"previewPort", 0}}}});
  int port = 0;
  std::string token;
  ASSERT_TRUE(page_address(port, token));
  // Port 0 was asked for, yet the address shown names a real port.
  EXPECT_GT(port, 0);
}

TEST_F(LspPreviewTest, WithoutAPortThereIsNoPage) {
  // Neither the options nor the editor name a port, so no message with a page address is shown.
  start(LanguageServerOptions{}, {{"capabilities", Json::object()}});
  int port = 0;
  std::string token;
  EXPECT_FALSE(page_address(port, token));
}

}  // namespace
}  // namespace sb
