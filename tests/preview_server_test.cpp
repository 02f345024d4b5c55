// The preview server as another program sees it: over HTTP on the loopback,
// on a port of its own choosing, including clients that misbehave.

#include "preview/preview_server.h"

#include <regex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "preview/preview_token.h"
#include "platform/folder.h"
#include "tests/http_test_client.h"
#include "tests/test_support.h"

namespace sb {
namespace {

using Json = nlohmann::json;
using test::HttpReply;
using test::TestConnection;
using namespace std::chrono_literals;

// This has the form new_preview_token gives: 32 lowercase hex characters. start sets it on every
// fixture server, so requests must present it.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

PreviewRequest request() {
  // These paths are what scenario.json reports as the sources. embedded_build passes the texts
  // themselves in the DescriptionPair.
  return {"mine/Firenze_Bologna_linea.txt", "mine/Firenze_Bologna_1536-.txt", "Firenze_Bologna", "1536", {}};
}

std::shared_ptr<const PreviewBuild> embedded_build(std::uint64_t number = 1) {
  const DescriptionPair sources{request().line_file, request().train_file, test::embedded_line_text(),
                                test::embedded_train_text()};
  // number sets the build's number, so the event stream test can tell a second real build apart
  // from the first.
  return std::make_shared<const PreviewBuild>(build_preview(request(), sources, number));
}

/// A build that is cheap to make, told apart by its number and hash.
std::shared_ptr<const PreviewBuild> small_build(std::uint64_t number) {
  auto b = std::make_shared<PreviewBuild>();
  b->number = number;
  // The hash is derived from the number: number 3 gives "h23757". This lets the stream test check
  // that each event's hash belongs to its number.
  b->hash = "h" + std::to_string(number * 7919);
  b->built_at = "2026-01-01T00:00:00.000Z";
  // The JSON holds only the build number, which is what /scenario.json returns for it.
  b->json = "{\"build\":" + std::to_string(number) + "}";
  return b;
}

class PreviewServerTest : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }
  // Any running server is stopped first, so a test can start again with its own options. The token
  // is set whatever the options hold.
  void start(PreviewServerOptions options) {
    if (server_) server_->stop();
    options.token = kToken;
    first_ = embedded_build();
    server_ = std::make_unique<PreviewServer>(first_, options);
    // Port 0 lets the system choose a free port. address_ holds the one that was bound, and every
    // later request uses it.
    address_ = server_->start("127.0.0.1", 0);
  }
  int port() const { return address_.port; }
  std::string own_host() const { return "127.0.0.1:" + std::to_string(port()); }
  /// The headers of the page's own requests: its host and its token's cookie.
  std::string own_headers() const {
    // The cookie's name is derived from the chosen port, so it must be built after start.
    return "Host: " + own_host() + "\r\nCookie: " + token_cookie_name(port()) + "=" + kToken + "\r\n";
  }
  std::string request_text(const std::string& target, const std::string& method = "GET") const {
    return method + " " + target + " HTTP/1.1\r\n" + own_headers() + "\r\n";
  }
  std::optional<HttpReply> get(const std::string& path, const std::string& headers = "") {
    // Extra header lines given by the caller follow the host and cookie lines.
    return test::http_request(port(), "GET", path, own_headers() + headers);
  }

  std::shared_ptr<const PreviewBuild> first_;
  std::unique_ptr<PreviewServer> server_;
  ListenAddress address_;
};

TEST_F(PreviewServerTest, ScenarioJsonHoldsWhatOtherToolsRelyOn) {
  const auto r = get("/scenario.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->header("content-type"), "application/json");
  // The body is the build's JSON byte for byte.
  EXPECT_EQ(r->body, first_->json);
  const Json d = Json::parse(r->body);
  EXPECT_EQ(d["sources"]["line"], "mine/Firenze_Bologna_linea.txt");
  EXPECT_EQ(d["sources"]["train"], "mine/Firenze_Bologna_1536-.txt");
  EXPECT_EQ(d["sources"]["hash"], first_->hash);
  // built_at is an ISO 8601 UTC time with milliseconds.
  EXPECT_TRUE(
      std::regex_match(d["built_at"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
  EXPECT_TRUE(d["diagnostics"].is_array());
  EXPECT_EQ(d["errors"], 0);
  EXPECT_EQ(d["warnings"], 0);
  // The embedded line gives 16 stations.
  ASSERT_EQ(d["stations"].size(), 16u);
}

TEST_F(PreviewServerTest, ServesThePageFromMemoryWithItsSafetyHeaders) {
  for (const char* path : {"/", "/preview.js", "/profile_details.js", "/preview.css"}) {
    const auto r = get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_FALSE(r->body.empty()) << path;
    // Every page file carries the same security headers and no CORS header.
    EXPECT_NE(r->header("content-security-policy").find("default-src 'none'"), std::string::npos);
    EXPECT_EQ(r->header("x-content-type-options"), "nosniff");
    EXPECT_EQ(r->header("x-frame-options"), "DENY");
    EXPECT_FALSE(r->has("access-control-allow-origin")) << path;
    // No page file names an absolute http or https address.
    EXPECT_EQ(r->body.find("http://"), std::string::npos) << path;
    EXPECT_EQ(r->body.find("https://"), std::string::npos) << path;
  }
  const auto page = get("/");
  EXPECT_NE(page->header("content-type").find("text/html"), std::string::npos);
  // The page loads its two scripts by root paths that the server answers itself.
  EXPECT_NE(page->body.find("src=\"/preview.js\""), std::string::npos);
  EXPECT_NE(page->body.find("src=\"/profile_details.js\""), std::string::npos);
}

TEST_F(PreviewServerTest, AcceptsTheLoopbackRangeAndRefusesOtherHosts) {
  const std::string p = std::to_string(address_.port);
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + p, 200},       {"localhost:" + p, 200},        {"127.0.0.2:" + p, 200},
      {"127.255.255.254:" + p, 200}, {"[::1]:" + p, 200},            {"[0:0:0:0:0:0:0:1]:" + p, 200},
      {"attacker.example:" + p, 403}, {"attacker.example", 403},        {"127.0.0.1:1", 403},
      {"127.0.0.1", 403},               {"128.0.0.1:" + p, 403},        {"127.0.0.1.attacker.example:" + p, 403},
      {"[::2]:" + p, 403},           {"10.0.0.1:" + p, 403},         {"", 403},
  };
  const std::string cookie = "Cookie: " + token_cookie_name(port()) + "=" + kToken + "\r\n";
  for (const auto& c : cases) {
    for (const char* path : {"/", "/scenario.json", "/nothing"}) {
      const auto r = test::http_request(port(), "GET", path, "Host: " + c.host + "\r\n" + cookie);
      ASSERT_TRUE(r) << c.host << path;
      // On an accepted host, /nothing is 404. On a refused host every path is 403, so the host is
      // checked before the path is looked up.
      const int expected = c.status == 200 && std::string(path) == "/nothing" ? 404 : c.status;
      EXPECT_EQ(r->status, expected) << c.host << " " << path;
      if (expected == 403) {
        EXPECT_EQ(r->body.find("FIRENZE"), std::string::npos);
      }
    }
  }
  // No Host line at all.
  const auto none = test::http_request(port(), "GET", "/scenario.json", cookie);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 403);
}

TEST_F(PreviewServerTest, RefusesOtherOrigins) {
  const std::string own = "http://" + own_host();
  EXPECT_EQ(get("/scenario.json", "Origin: " + own + "\r\n")->status, 200);
  EXPECT_EQ(get("/scenario.json", "Origin: http://attacker.example\r\n")->status, 403);
  // The opaque "null" origin is refused.
  EXPECT_EQ(get("/scenario.json", "Origin: null\r\n")->status, 403);
  // Sec-Fetch-Site is checked too: cross-site is refused and same-origin is allowed.
  EXPECT_EQ(get("/scenario.json", "Sec-Fetch-Site: cross-site\r\n")->status, 403);
  EXPECT_EQ(get("/scenario.json", "Sec-Fetch-Site: same-origin\r\n")->status, 200);
  // Even an accepted origin gets no CORS header.
  EXPECT_FALSE(get("/scenario.json", "Origin: " + own + "\r\n")->has("access-control-allow-origin"));
}

TEST_F(PreviewServerTest, AsksEveryRequestForTheToken) {
  const std::string host = "Host: " + own_host() + "\r\n";
  const std::string name = token_cookie_name(port());
  const struct {
    std::string target, headers;
    int status;
    bool sets_cookie;
  } cases[] = {
      {"/scenario.json", host, 403, false},
      {"/", host, 403, false},
      {"/events", host, 403, false},
      {"/?token=" + std::string(kToken), host, 200, true},
      {"/?x=1&token=" + std::string(kToken), host, 200, true},
      {"/scenario.json?token=" + std::string(kToken), host, 200, true},
      {"/?token=" + std::string(kToken).substr(1), host, 403, false},
      {"/?token=", host, 403, false},
      {"/?TOKEN=" + std::string(kToken), host, 403, false},
      {"/", host + "Cookie: " + name + "=" + kToken + "\r\n", 200, false},
      {"/", host + "Cookie: a=b; " + name + "=" + kToken + "; c=d\r\n", 200, false},
      {"/", host + "Cookie: sb_preview_1=" + kToken + "\r\n", 403, false},
      {"/", host + "Cookie: " + name + "=" + std::string(kToken).substr(0, 31) + "0\r\n", 403, false},
  };
  // A token in the query is answered with the cookie, so later requests can present that instead.
  // A token in a cookie is not set again. A token that is shortened, empty, under another
  // parameter name or off by one character is refused.
  for (const auto& c : cases) {
    const auto r = test::http_request(port(), "GET", c.target, c.headers);
    ASSERT_TRUE(r) << c.target << " " << c.headers;
    EXPECT_EQ(r->status, c.status) << c.target << " " << c.headers;
    EXPECT_EQ(r->has("set-cookie"), c.sets_cookie) << c.target;
    if (c.status == 403) {
      EXPECT_EQ(r->body.find("FIRENZE"), std::string::npos);
    }
    if (c.sets_cookie) {
      // The cookie covers every path, cannot be read by scripts, and is not sent on requests from
      // other sites.
      EXPECT_EQ(r->header("set-cookie"), name + "=" + kToken + "; Path=/; HttpOnly; SameSite=Strict");
    }
  }
}

TEST(PreviewServer, WithoutATokenEveryLocalRequestIsServed) {
  // No options means no token, so a request with a loopback host and no cookie is served.
  PreviewServer server(small_build(1));
  const ListenAddress a = server.start("127.0.0.1", 0);
  const auto r = test::http_request(a.port, "GET", "/scenario.json", "Host: 127.0.0.1:" + std::to_string(a.port) + "\r\n");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, "{\"build\":1}");
}

TEST_F(PreviewServerTest, ServesNoFileByPath) {
  // The paths include traversal in plain and percent-encoded form, the description files' own
  // paths, a path to a page file as it might lie on disk, and a double slash.
  for (const char* path : {"/nothing", "/scenario.json/x", "/index.html", "/etc/passwd", "/../../../../etc/passwd",
                           "/%2e%2e/%2e%2e/%2e%2e/etc/passwd", "/mine/Firenze_Bologna_linea.txt",
                           "/Firenze_Bologna_1536-.txt", "/preview/preview_page/preview.js", "//etc/passwd"}) {
    const auto r = get(path);
    ASSERT_TRUE(r) << path;
    // Either a 404 or a 400 is accepted.
    EXPECT_TRUE(r->status == 404 || r->status == 400) << path << " answered " << r->status;
    // No answer contains the contents of a system file or of a description file.
    EXPECT_EQ(r->body.find("root:"), std::string::npos) << path;
    EXPECT_EQ(r->body.find("[generale]"), std::string::npos) << path;
  }
}

TEST_F(PreviewServerTest, AnswersOnlyGetAndHead) {
  const auto post = test::http_request(port(), "POST", "/scenario.json",
                                       own_headers() + "Content-Length: 2\r\nContent-Type: application/json\r\n", "{}");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  // The 405 lists the methods that are answered.
  EXPECT_EQ(post->header("allow"), "GET, HEAD");
  // HEAD: the length of the body a GET gets, and no body.
  TestConnection c(port());
  ASSERT_TRUE(c.send(request_text("/scenario.json", "HEAD") + request_text("/nothing")));
  // Index 0 is the reply to HEAD, so the parser does not read the announced length as body bytes.
  ASSERT_TRUE(c.read_until([](const std::string& r) { return test::parse_replies(r, nullptr, {0}).size() == 2; }));
  const auto replies = test::parse_replies(c.received(), nullptr, {0});
  EXPECT_EQ(replies[0].status, 200);
  // The HEAD reply announces the length of the JSON a GET would get.
  EXPECT_EQ(replies[0].header("content-length"), std::to_string(first_->json.size()));
  EXPECT_TRUE(replies[0].body.empty());
  // If HEAD sent a body, the second reply would be parsed from inside it and its status would not
  // be read as 404.
  EXPECT_EQ(replies[1].status, 404);  // the next answer starts right after the head
}

TEST_F(PreviewServerTest, APostWithoutALengthIsAnsweredAtOnce) {
  TestConnection c(port());
  // The POST has neither Content-Length nor Transfer-Encoding, so it has no body to wait for, and
  // the 405 must come within two seconds.
  ASSERT_TRUE(c.send("POST /scenario.json HTTP/1.1\r\n" + own_headers() + "\r\n"));
  ASSERT_TRUE(c.read_until([](const std::string& r) { return !test::parse_replies(r).empty(); }, 2s))
      << c.received();
  EXPECT_EQ(test::parse_replies(c.received())[0].status, 405);
}

TEST_F(PreviewServerTest, AnswersPipelinedRequestsInOrder) {
  TestConnection c(port());
  std::string pipeline;
  const std::vector<std::pair<std::string, int>> asked = {
      {"/scenario.json", 200}, {"/nothing", 404}, {"/preview.css", 200}, {"/", 200}, {"/scenario.json", 200}};
  // All five requests go into one text, each with the page's own headers.
  for (const auto& [target, status] : asked) pipeline += request_text(target);
  // One write, and again cut into three-byte pieces.
  for (const bool cut : {false, true}) {
    TestConnection conn(port());
    if (!cut) {
      ASSERT_TRUE(conn.send(pipeline));
    } else {
      // Three-byte writes make the server read each request across many reads.
      for (std::size_t at = 0; at < pipeline.size(); at += 3) ASSERT_TRUE(conn.send(pipeline.substr(at, 3)));
    }
    ASSERT_TRUE(conn.read_until([&](const std::string& r) { return test::parse_replies(r).size() == asked.size(); }))
        << "cut " << cut << ": " << test::parse_replies(conn.received()).size() << " answers";
    const auto replies = test::parse_replies(conn.received());
    // The answers must come in the order of the requests, each with its own status and type.
    for (std::size_t i = 0; i < asked.size(); ++i) EXPECT_EQ(replies[i].status, asked[i].second) << i;
    EXPECT_EQ(replies[0].body, first_->json);
    EXPECT_EQ(replies[4].body, first_->json);
    EXPECT_NE(replies[2].header("content-type").find("text/css"), std::string::npos);
    EXPECT_NE(replies[3].header("content-type").find("text/html"), std::string::npos);
  }
}

TEST_F(PreviewServerTest, RefusesOversizedRequestsAndCloses) {
  const std::string start = "GET /scenario.json HTTP/1.1\r\n" + own_headers();
  std::string many_lines;
  for (int i = 0; i < 200; ++i) many_lines += "X-" + std::to_string(i) + ": 1\r\n";
  const struct {
    std::string name, bytes;
    int status;
  } cases[] = {
      {"one long header line", start + "X-Long: " + std::string(100000, 'a') + "\r\n\r\n", 431},
      {"too many header lines", start + many_lines + "\r\n", 431},
      {"a long target", "GET /" + std::string(20000, 'a') + " HTTP/1.1\r\n" + own_headers() + "\r\n", 431},
      {"a body too large", "POST / HTTP/1.1\r\n" + own_headers() + "Content-Length: 1000000000\r\n\r\n", 413},
      {"a chunked body too large",
       "POST / HTTP/1.1\r\n" + own_headers() + "Transfer-Encoding: chunked\r\n\r\n100000\r\n" +
           std::string(40000, 'b'),
       413},
      {"two Host lines", start + "Host: attacker.example:1\r\n\r\n", 400},
      {"not HTTP", "HELLO\r\n\r\n", 400},
      {"a bad length", "POST / HTTP/1.1\r\n" + own_headers() + "Content-Length: -1\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    TestConnection conn(port());
    // The result is not checked: the server may close while bytes are still being written.
    conn.send(c.bytes);  // the server may close before taking it all
    // Each bad request gets exactly one answer, marked close, and then the connection ends.
    EXPECT_TRUE(conn.closed_within(5s)) << c.name;
    const auto replies = test::parse_replies(conn.received());
    ASSERT_EQ(replies.size(), 1u) << c.name << ": " << conn.received().substr(0, 200);
    EXPECT_EQ(replies[0].status, c.status) << c.name;
    EXPECT_EQ(replies[0].header("connection"), "close") << c.name;
  }
  // A refused connection does not stop other clients from being served.
  EXPECT_EQ(get("/scenario.json")->status, 200);  // and goes on serving others
}

TEST_F(PreviewServerTest, EndlessHeadersAreCutOffEarly) {
  // Megabytes of header lines: the server answers 431 and closes long before
  // they are all sent, and never holds them.
  TestConnection conn(port());
  ASSERT_TRUE(conn.send("GET / HTTP/1.1\r\n" + own_headers()));
  const std::string chunk(64 * 1024, 'x');
  std::size_t sent = 0;
  while (sent < (256u << 20) && conn.send("X-Filler: " + chunk + "\r\n", 5s)) sent += chunk.size();
  // The server must stop taking bytes well before 64 MiB. The bound leaves room for what the
  // system's buffers take in.
  EXPECT_LT(sent, 64u << 20) << "the server took " << sent << " bytes of headers";
  // The result is not checked. Only the one 431 answer below matters.
  conn.closed_within(5s);
  const auto replies = test::parse_replies(conn.received());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status, 431);
}

TEST_F(PreviewServerTest, DropsAClientThatSendsItsHeadersSlowly) {
  PreviewServerOptions options;
  // The deadline for a whole request is shortened to 400 ms so the test runs quickly.
  options.request_deadline = 400ms;
  start(options);
  // Slow clients, each sending a header line now and then, never the end.
  std::vector<std::unique_ptr<TestConnection>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<TestConnection>(port()));
    ASSERT_TRUE(slow.back()->send("GET / HTTP/1.1\r\n" + own_headers()));
  }
  const auto begun = std::chrono::steady_clock::now();
  // Meanwhile another client is served.
  const auto r = get("/scenario.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  bool all_closed = false;
  while (!all_closed && std::chrono::steady_clock::now() - begun < 10s) {
    all_closed = true;
    for (auto& c : slow) {
      // A line keeps going to each open connection, so a connection can be dropped for its total
      // time rather than for falling silent.
      if (!c->closed()) c->send("X-Slow: 1\r\n", 1s);
      if (!c->closed_within(20ms)) all_closed = false;
    }
  }
  EXPECT_TRUE(all_closed) << "slow clients still connected after 10 s";
  // Dropped slow clients get no answer at all.
  for (auto& c : slow) EXPECT_TRUE(test::parse_replies(c->received()).empty()) << c->received().substr(0, 100);
  // A client that says nothing at all is dropped too.
  TestConnection silent(port());
  // A connection that sends nothing is also dropped within the deadline.
  EXPECT_TRUE(silent.closed_within(5s));
}

TEST_F(PreviewServerTest, TheEventStreamAnnouncesEachBuild) {
  TestConnection stream(port());
  ASSERT_TRUE(stream.send(request_text("/events")));
  // A new stream first announces the build in force, number 1.
  ASSERT_TRUE(stream.read_until_text("\"build\":1,")) << stream.received();
  const auto head = test::parse_replies(stream.received());
  ASSERT_EQ(head.size(), 1u);
  EXPECT_EQ(head[0].header("content-type"), "text/event-stream");
  auto second = embedded_build(2);
  // A "building" notice comes before each new build, as the rebuilds would send it.
  server_->publish_building();
  server_->publish(second);
  ASSERT_TRUE(stream.read_until_text("\"build\":2,")) << stream.received();
  // Each announcement is an event named build whose data begins with the build's number and hash.
  EXPECT_NE(stream.received().find("event: build\ndata: {\"build\":2,\"hash\":\"" + second->hash), std::string::npos);
  // Publishing also changes what /scenario.json returns.
  EXPECT_EQ(get("/scenario.json")->body, second->json);
}

TEST_F(PreviewServerTest, ServesHundredsOfEventStreamsAtOnce) {
  constexpr int kStreams = 300;
  std::vector<std::unique_ptr<TestConnection>> streams;
  for (int i = 0; i < kStreams; ++i) {
    streams.push_back(std::make_unique<TestConnection>(port()));
    ASSERT_TRUE(streams.back()->send(request_text("/events"))) << i;
  }
  // Every stream must first get build 1 before the test goes on.
  for (int i = 0; i < kStreams; ++i) ASSERT_TRUE(streams[i]->read_until_text("\"build\":1,")) << i;
  // With every stream open, a page is still served, and a new build reaches all.
  const auto r = get("/scenario.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  // A single publish must reach all 300 streams.
  server_->publish(small_build(2));
  for (int i = 0; i < kStreams; ++i) ASSERT_TRUE(streams[i]->read_until_text("\"build\":2,")) << i;
}

TEST_F(PreviewServerTest, StreamsSeeBuildsInOrderWhilePublishedFromAnotherThread) {
  constexpr int kStreams = 8;
  constexpr std::uint64_t kBuilds = 300;
  std::vector<std::unique_ptr<TestConnection>> streams;
  for (int i = 0; i < kStreams; ++i) {
    streams.push_back(std::make_unique<TestConnection>(port()));
    ASSERT_TRUE(streams.back()->send(request_text("/events")));
    ASSERT_TRUE(streams.back()->read_until_text("\"build\":1,"));
  }
  std::thread publisher([&] {
    // Builds 2 to 300 are published from this thread while the streams are read here, which
    // exercises any state shared between publishing and the streams.
    for (std::uint64_t n = 2; n <= kBuilds; ++n) {
      server_->publish_building();
      server_->publish(small_build(n));
    }
  });
  const std::string last = "\"build\":" + std::to_string(kBuilds) + ",";
  for (auto& s : streams) EXPECT_TRUE(s->read_until_text(last)) << s->received().size();
  publisher.join();
  // Each event names a build and that build's own hash, never going back. A
  // "building" event repeats the build in force, so a number may come twice
  // when a stream is told of a rebuild before its result.
  const std::regex event(R"re(event: build\ndata: \{"build":(\d+),"hash":"h(\d+)")re");
  for (auto& s : streams) {
    std::uint64_t previous = 0;
    const std::string& text = s->received();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), event); it != std::sregex_iterator(); ++it) {
      const std::uint64_t number = std::stoull((*it)[1]);
      // Build 1 comes from embedded_build, so its hash is not of the small_build form and is not
      // checked.
      if (number > 1) {
        EXPECT_EQ(std::stoull((*it)[2]), number * 7919) << number;
      }
      // Numbers never go down. A number may repeat, as the comment above explains.
      EXPECT_GE(number, previous);
      previous = number;
    }
    // Every stream ends on the last build.
    EXPECT_EQ(previous, kBuilds);
  }
}

TEST_F(PreviewServerTest, StopsWithinASecondWhateverTheClientsDo) {
  TestConnection slow(port());
  // An unfinished request with no end of header, so the server is still waiting to read it.
  ASSERT_TRUE(slow.send("GET / HTTP/1.1\r\nHost: "));
  TestConnection stream(port());
  ASSERT_TRUE(stream.send(request_text("/events")));
  ASSERT_TRUE(stream.read_until_text("event: build"));
  // A kept-alive connection, idle after its answer: the server has surely
  // taken it (one still in the system's queue is no connection of its own).
  TestConnection idle(port());
  ASSERT_TRUE(idle.send(request_text("/scenario.json")));
  ASSERT_TRUE(idle.read_until([](const std::string& r) { return test::parse_replies(r).size() == 1; }));
  const auto begun = std::chrono::steady_clock::now();
  server_->stop();
  // stop must return within a second, even while a read, a stream and an idle connection are open.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 1s);
  EXPECT_TRUE(slow.closed_within(2s));
  EXPECT_TRUE(stream.closed_within(2s));
  EXPECT_TRUE(idle.closed_within(2s));
  // After stop, the port no longer accepts connections.
  EXPECT_FALSE(TestConnection(port()).connected());
}

TEST_F(PreviewServerTest, BoundsTheNumberOfConnections) {
  PreviewServerOptions options;
  // Four connections are allowed, and the four streams below hold all of them.
  options.max_connections = 4;
  start(options);
  std::vector<std::unique_ptr<TestConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<TestConnection>(port()));
    ASSERT_TRUE(held.back()->send(request_text("/events")));
    ASSERT_TRUE(held.back()->read_until_text("event: build"));
  }
  TestConnection extra(port());
  // It may be closed before the request is taken; either way no answer comes.
  (void)extra.send(request_text("/scenario.json"));
  EXPECT_TRUE(extra.closed_within(5s));
  // The fifth connection is closed without any bytes sent back.
  EXPECT_EQ(extra.received(), "") << "one connection too many is let go unanswered";
  held.clear();  // once they leave, new clients are served again
  bool served = false;
  // Retries give the server time to see the four closed streams before a new client can be served.
  for (int attempt = 0; attempt < 100 && !served; ++attempt) {
    const auto r = get("/scenario.json");
    served = r && r->status == 200;
  }
  EXPECT_TRUE(served);
}

TEST(PreviewServer, APortInUseIsAFailureNamingIt) {
  PreviewServer first(small_build(1));
  // The first server stays bound while the second tries its port.
  const ListenAddress taken = first.start("127.0.0.1", 0);
  PreviewServer second(small_build(1));
  try {
    second.start("127.0.0.1", taken.port);
    FAIL() << "the port was taken twice";
  } catch (const PlatformFailure& failure) {
    // The failure's message names the port that was taken.
    EXPECT_NE(std::string(failure.what()).find("port " + std::to_string(taken.port)), std::string::npos)
        << failure.what();
  }
}

}  // namespace
}  // namespace sb
