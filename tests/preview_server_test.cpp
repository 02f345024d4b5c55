// The preview server as another program sees it: over HTTP on the loopback,
// on a port of its own choosing.

#include "driver/preview_server.h"

#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/folder.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using Json = nlohmann::json;

PreviewRequest request() {
  return {"mine/Firenze_Bologna_linea.txt", "mine/Firenze_Bologna_1536-.txt", "Firenze_Bologna", "1536", {}};
}

std::shared_ptr<const PreviewBuild> embedded_build(std::uint64_t number = 1) {
  const DescriptionPair sources{request().line_file, request().train_file, test::embedded_line_text(),
                                test::embedded_train_text()};
  return std::make_shared<const PreviewBuild>(build_preview(request(), sources, number));
}

class PreviewServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = embedded_build();
    server_ = std::make_unique<PreviewServer>(first_);
    address_ = server_->start("127.0.0.1", 0);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", address_.port);
    client_->set_read_timeout(10, 0);
    client_->set_connection_timeout(5, 0);
  }
  std::string own_host() const { return "127.0.0.1:" + std::to_string(address_.port); }
  httplib::Result get(const std::string& path, httplib::Headers headers = {}) {
    if (!headers.count("Host")) headers.emplace("Host", own_host());
    return client_->Get(path.c_str(), headers);
  }

  std::shared_ptr<const PreviewBuild> first_;
  std::unique_ptr<PreviewServer> server_;
  ListenAddress address_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(PreviewServerTest, ScenarioJsonHoldsWhatOtherToolsRelyOn) {
  const httplib::Result r = get("/scenario.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(r->body, first_->json);
  const Json d = Json::parse(r->body);
  EXPECT_EQ(d["sources"]["line"], "mine/Firenze_Bologna_linea.txt");
  EXPECT_EQ(d["sources"]["train"], "mine/Firenze_Bologna_1536-.txt");
  EXPECT_EQ(d["sources"]["hash"], first_->hash);
  EXPECT_TRUE(
      std::regex_match(d["built_at"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
  EXPECT_TRUE(d["diagnostics"].is_array());
  EXPECT_EQ(d["errors"], 0);
  EXPECT_EQ(d["warnings"], 0);
  ASSERT_EQ(d["stations"].size(), 16u);
  for (const Json& s : d["stations"]) {
    EXPECT_TRUE(s["name"].is_string());
    EXPECT_TRUE(s["position_m"].is_number_integer());
    EXPECT_TRUE(s["line"].is_number_integer());
  }
}

TEST_F(PreviewServerTest, ServesThePageFromMemoryWithItsSafetyHeaders) {
  for (const char* path : {"/", "/preview.js", "/preview.css"}) {
    const httplib::Result r = get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_FALSE(r->body.empty()) << path;
    EXPECT_NE(r->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin")) << path;
  }
  const httplib::Result page = get("/");
  EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(page->body.find("src=\"/preview.js\""), std::string::npos);
  // Nothing from elsewhere: no address of another host in the page, its script or style.
  for (const char* path : {"/", "/preview.js", "/preview.css"}) {
    const std::string body = get(path)->body;
    EXPECT_EQ(body.find("http://"), std::string::npos) << path;
    EXPECT_EQ(body.find("https://"), std::string::npos) << path;
    EXPECT_EQ(body.find("@import"), std::string::npos) << path;
  }
}

TEST_F(PreviewServerTest, RefusesAHostHeaderThatIsNotItsAddress) {
  const std::string port = std::to_string(address_.port);
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + port, 200}, {"localhost:" + port, 200}, {"attacker.example:" + port, 403},
      {"attacker.example", 403},  {"127.0.0.1:1", 403},       {"127.0.0.1", 403},
  };
  for (const auto& c : cases) {
    for (const char* path : {"/", "/scenario.json", "/events", "/nothing"}) {
      if (c.status == 200 && std::string(path) == "/events") continue;  // a stream that stays open
      const httplib::Result r = get(path, {{"Host", c.host}});
      ASSERT_TRUE(r) << c.host << path;
      const int expected = c.status == 200 && std::string(path) == "/nothing" ? 404 : c.status;
      EXPECT_EQ(r->status, expected) << c.host << " " << path;
      if (expected == 403) {
        EXPECT_EQ(r->body.find("FIRENZE"), std::string::npos);
      }
    }
  }
}

TEST_F(PreviewServerTest, RefusesOtherOrigins) {
  const std::string own = "http://" + own_host();
  EXPECT_EQ(get("/scenario.json", {{"Origin", own}})->status, 200);
  EXPECT_EQ(get("/scenario.json", {{"Origin", "http://attacker.example"}})->status, 403);
  EXPECT_EQ(get("/scenario.json", {{"Origin", "null"}})->status, 403);
  EXPECT_EQ(get("/scenario.json", {{"Sec-Fetch-Site", "cross-site"}})->status, 403);
  EXPECT_EQ(get("/scenario.json", {{"Sec-Fetch-Site", "same-origin"}})->status, 200);
  EXPECT_FALSE(get("/scenario.json", {{"Origin", own}})->has_header("Access-Control-Allow-Origin"));
}

TEST_F(PreviewServerTest, ServesNoFileByPath) {
  for (const char* path : {"/nothing", "/scenario.json/x", "/index.html", "/etc/passwd", "/../../../../etc/passwd",
                           "/%2e%2e/%2e%2e/%2e%2e/etc/passwd", "/mine/Firenze_Bologna_linea.txt",
                           "/Firenze_Bologna_1536-.txt", "/driver/preview_page/preview.js", "//etc/passwd"}) {
    const httplib::Result r = get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_TRUE(r->status == 404 || r->status == 400) << path << " answered " << r->status;
    EXPECT_EQ(r->body.find("root:"), std::string::npos) << path;
    EXPECT_EQ(r->body.find("[generale]"), std::string::npos) << path;
  }
}

TEST_F(PreviewServerTest, AnswersOnlyGetAndHead) {
  const httplib::Result post = client_->Post("/scenario.json", {{"Host", own_host()}}, "{}", "application/json");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  const httplib::Result head = client_->Head("/", {{"Host", own_host()}});
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
}

TEST_F(PreviewServerTest, TheEventStreamAnnouncesEachBuild) {
  std::string stream;
  bool published = false;
  auto second = embedded_build(2);
  const httplib::Result r = client_->Get("/events", {{"Host", own_host()}}, [&](const char* data, std::size_t length) {
    stream.append(data, length);
    if (!published && stream.find("\"build\":1") != std::string::npos) {
      published = true;
      server_->publish_building();
      server_->publish(second);
    }
    return stream.find("\"build\":2") == std::string::npos;  // enough once build 2 is told
  });
  ASSERT_TRUE(published) << stream;
  EXPECT_NE(stream.find("event: build\ndata: {\"build\":2,\"hash\":\"" + second->hash), std::string::npos) << stream;
  EXPECT_EQ(get("/scenario.json")->body, second->json);
}

TEST_F(PreviewServerTest, StopEndsOpenStreams) {
  std::thread reader([&] {
    httplib::Client c("127.0.0.1", address_.port);
    c.set_read_timeout(30, 0);
    c.Get("/events", {{"Host", own_host()}}, [](const char*, std::size_t) { return true; });
  });
  // Once the stream has told the first build, it waits; stop must end it.
  std::string seen;
  client_->Get("/events", {{"Host", own_host()}}, [&](const char* data, std::size_t length) {
    seen.append(data, length);
    return seen.find("event: build") == std::string::npos;
  });
  server_->stop();
  reader.join();
  SUCCEED();
}

TEST(PreviewServer, APortInUseIsAFailureNamingIt) {
  PreviewServer first(embedded_build());
  const ListenAddress taken = first.start("127.0.0.1", 0);
  PreviewServer second(embedded_build());
  try {
    second.start("127.0.0.1", taken.port);
    FAIL() << "the port was taken twice";
  } catch (const PlatformFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find(std::to_string(taken.port)), std::string::npos) << failure.what();
  }
}

}  // namespace
}  // namespace sb
