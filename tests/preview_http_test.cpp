// The preview's handling of requests without a socket: the bounds of the
// request reader, answers in order whatever the cuts of the bytes, who may
// ask (loopback hosts, the token), and when a save leads to a build.

#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "preview/http_request_reader.h"
#include "preview/preview_access.h"
#include "preview/preview_exchange.h"
#include "preview/preview_rebuilds.h"
#include "preview/preview_token.h"
#include "tests/http_test_client.h"
#include "tests/test_support.h"

namespace sb {
namespace {

// The Host line that well-formed requests here carry. Its address and port match the PreviewSite
// in exchanged, so requests with this line pass the host check there.
constexpr const char* kHost = "Host: 127.0.0.1:8750\r\n";

/// The fault of a request given to the reader in pieces of `piece` bytes, as a
/// connection would, the bytes it did not use given again with the next.
RequestFault fed_in_pieces(const std::string& bytes, std::size_t piece) {
  RequestReader reader;
  std::string held;
  // Each round adds the next piece to the bytes the reader left unused, then drops the prefix that
  // feed reports as used. The loop stops as soon as the reader faults or is done, so no bytes
  // after a fault are fed. A 20-byte request in pieces of 7 is offered as held strings that grow
  // by 7, 7 and then 6 bytes.
  for (std::size_t at = 0; at < bytes.size() && reader.fault() == RequestFault::kNone && !reader.done(); at += piece) {
    held += bytes.substr(at, piece);
    held.erase(0, reader.feed(held));
  }
  // If the bytes run out before the reader is done, as in the "unfinished" case, this is kNone.
  return reader.fault();
}

std::string header_lines(std::size_t n) {
  // Each line gets its own name ("X-0: v", "X-1: v", ...), so no header name repeats and only the
  // count of lines is tested.
  std::string lines;
  for (std::size_t i = 0; i < n; ++i) lines += "X-" + std::to_string(i) + ": v\r\n";
  return lines;
}

TEST(RequestReader, RefusesWhatExceedsItsBoundsAndNoLess) {
  const HttpLimits limits;  // 16 KiB of header, 100 lines, 16 KiB of body
  const std::string get = "GET / HTTP/1.1\r\n";
  const std::string post = "POST / HTTP/1.1\r\n";
  // Header bytes: the request line, "Host" line and one filler line, up to the blank line.
  const auto sized = [&](std::size_t total) {
    // fixed counts the request line, the Host line, the "X: " prefix with its line end, and the
    // closing blank line. The run of 'a' then brings the header to exactly total bytes. Here get
    // is 16 bytes, kHost is 22 and the tail is 7, so fixed is 45 and sized(100) holds 55 'a's.
    const std::size_t fixed = get.size() + std::string(kHost).size() + std::string("X: \r\n\r\n").size();
    return get + kHost + "X: " + std::string(total - fixed, 'a') + "\r\n\r\n";
  };
  // The chunked case announces a chunk of hex 4001, which is 16385 bytes, one over the body bound.
  // The line cases carry no Host line, so they test only the count of lines: 100 header lines
  // after the request line pass and 101 do not. done is what the reader reports after taking the
  // whole text in one feed.
  const struct {
    const char* name;
    std::string bytes;
    RequestFault fault;
    bool done;
  } cases[] = {
      {"plain", get + kHost + "\r\n", RequestFault::kNone, true},
      {"header at the limit", sized(limits.header_bytes), RequestFault::kNone, true},
      {"header one byte over", sized(limits.header_bytes + 1), RequestFault::kHeaderTooLarge, false},
      {"header twice the limit", sized(2 * limits.header_bytes), RequestFault::kHeaderTooLarge, false},
      {"lines at the limit", get + header_lines(limits.header_lines) + "\r\n", RequestFault::kNone, true},
      {"one line too many", get + header_lines(limits.header_lines + 1) + "\r\n", RequestFault::kHeaderTooLarge, false},
      {"body at the limit", post + kHost + "Content-Length: 16384\r\n\r\n" + std::string(16384, 'b'),
       RequestFault::kNone, true},
      {"body one byte over", post + kHost + "Content-Length: 16385\r\n\r\n", RequestFault::kBodyTooLarge, false},
      {"chunked body over", post + kHost + "Transfer-Encoding: chunked\r\n\r\n4001\r\n", RequestFault::kBodyTooLarge,
       false},
      {"two Host lines", get + kHost + kHost + "\r\n", RequestFault::kMalformed, false},
      {"two Cookie lines", get + kHost + "Cookie: a=1\r\nCookie: b=2\r\n\r\n", RequestFault::kMalformed, false},
      {"a response", "HTTP/1.1 200 OK\r\n\r\n", RequestFault::kMalformed, false},
      {"no version", "GET /\r\n\r\n", RequestFault::kMalformed, false},
      {"a bad length", post + kHost + "Content-Length: x\r\n\r\n", RequestFault::kMalformed, false},
      {"a control byte in a value", get + "Host: a\x01" + "b\r\n\r\n", RequestFault::kMalformed, false},
      {"unfinished", get + kHost, RequestFault::kNone, false},
  };
  // Each case is read twice: whole, and in 7-byte pieces. The fault must be the same either way,
  // so where the bytes are cut cannot move a bound.
  for (const auto& c : cases) {
    RequestReader reader(limits);
    reader.feed(c.bytes);
    EXPECT_EQ(reader.fault(), c.fault) << c.name;
    EXPECT_EQ(reader.done(), c.done) << c.name;
    EXPECT_EQ(fed_in_pieces(c.bytes, 7), c.fault) << c.name << ", in pieces";
  }
}

// A reader takes the request line and whole header lines as they come: the
// header's bound holds over every piece, not over each one.
TEST(RequestReader, BoundsAHeaderThatArrivesInPiecesAsAWhole) {
  const HttpLimits limits;  // 16 KiB of header
  // Each long line is 8 + 2000 + 2 = 2010 bytes.
  const std::string long_line = "X-Long: " + std::string(2000, 'a') + "\r\n";
  std::string first = std::string("GET / HTTP/1.1\r\n") + kHost;
  // first is 16 + 22 + 5 × 2010 = 10088 bytes, all of them whole lines and no end of header.
  for (int i = 0; i < 5; ++i) first += long_line;  // about 10 KiB of whole lines
  // With 2 more lines, rest is 4022 bytes and the header totals 14110, within the 16384 bound.
  // With 4 more, rest is 8042 bytes and the total is 18130, which must be refused even though no
  // single piece exceeds the bound.
  for (const int more : {2, 4}) {
    SCOPED_TRACE(more);
    std::string rest;
    for (int i = 0; i < more; ++i) rest += long_line;
    rest += "\r\n";
    const bool within = first.size() + rest.size() <= limits.header_bytes;
    RequestReader reader(limits);
    const std::size_t used = reader.feed(first);
    // The reader must take the whole lines of the first piece at once, so the bound cannot be
    // checked only on one piece's bytes.
    ASSERT_GT(used, 0u) << "the first piece's whole lines are taken at once";
    ASSERT_EQ(reader.fault(), RequestFault::kNone);
    // The unused tail of the first piece is offered again in front of the rest, as a connection
    // would do.
    std::string held = first.substr(used) + rest;
    held.erase(0, reader.feed(held));
    // A further feed is given the bytes left by the previous call, in case the reader takes the
    // rest of the header over more than one call.
    if (!reader.done() && reader.fault() == RequestFault::kNone) reader.feed(held);
    EXPECT_EQ(reader.fault(), within ? RequestFault::kNone : RequestFault::kHeaderTooLarge);
    EXPECT_EQ(reader.done(), within);
  }
}

TEST(RequestReader, KeepsTheHeadersItNeedsWhateverTheirCase) {
  RequestReader reader;
  // The header names come in mixed case. The fields below must be filled all the same, with their
  // values kept as sent.
  reader.feed(
      "GET /x?token=1 HTTP/1.1\r\nhOsT: h:1\r\nORIGIN: http://h:1\r\nsec-fetch-site: none\r\ncookie: a=b\r\n"
      "X-Other: y\r\n\r\n");
  ASSERT_TRUE(reader.done());
  const RequestHead& h = reader.head();
  EXPECT_EQ(h.method, "GET");
  EXPECT_EQ(h.target, "/x?token=1");
  EXPECT_EQ(h.host, "h:1");
  EXPECT_EQ(h.origin, "http://h:1");
  EXPECT_EQ(h.fetch_site, "none");
  EXPECT_EQ(h.cookie, "a=b");
  // An HTTP/1.1 request with no Connection line is kept alive.
  EXPECT_TRUE(h.keep_alive);
  RequestReader old;
  old.feed("GET / HTTP/1.0\r\nHost: h:1\r\n\r\n");
  ASSERT_TRUE(old.done());
  // An HTTP/1.0 request with no Connection line is not.
  EXPECT_FALSE(old.head().keep_alive);
}

/// A preview with its first build, whose JSON is `{"j":1}`.
PreviewState first_build_state() {
  PreviewState state;
  auto build = std::make_shared<PreviewBuild>();
  build->number = 1;
  build->hash = "abc";
  // This is 7 bytes, which is why answers to HEAD below announce a content-length of "7".
  build->json = "{\"j\":1}";
  state.build = build;
  return state;
}

/// The answers of an exchange fed `bytes` in pieces of `piece` bytes (0: at once).
std::vector<test::HttpReply> exchanged(const std::string& bytes, std::size_t piece, std::size_t* most_held = nullptr,
                                       const std::set<std::size_t>& heads = {}) {
  const PreviewSite site({"127.0.0.1", 8750}, "");
  const PreviewState state = first_build_state();
  PreviewExchange exchange;
  std::string out;
  // A piece of 0 stands for one step that holds all the bytes.
  const std::size_t step = piece == 0 ? bytes.size() : piece;
  // Once the exchange has ended, for example after a request with Connection: close, no more bytes
  // are received.
  for (std::size_t at = 0; at < bytes.size() && !exchange.ended(); at += step) {
    exchange.receive(std::string_view(bytes).substr(at, step));
    while (auto a = exchange.next(site, state)) out += a->head + a->own_body + std::string(a->body);
    // This records the most bytes the exchange held after any single piece.
    if (most_held) *most_held = std::max(*most_held, exchange.held());
  }
  // heads gives the indices of replies that answer HEAD, so the parser does not expect the body
  // that their content-length announces.
  return test::parse_replies(out, nullptr, heads);
}

TEST(PreviewExchange, AnswersEveryRequestInOrderWhereverTheBytesAreCut) {
  // There are seven requests but six answers. The POST's five body bytes, "hello", are taken by
  // its Content-Length, so the next request starts right after them. The sixth request asks to
  // close, so the seventh is never answered.
  const std::string pipeline = std::string("GET /scenario.json HTTP/1.1\r\n") + kHost + "\r\n" +
                               "HEAD /scenario.json HTTP/1.1\r\n" + kHost + "\r\n" +
                               "POST /scenario.json HTTP/1.1\r\n" + kHost + "Content-Length: 5\r\n\r\nhello" +
                               "GET /nothing HTTP/1.1\r\n" + kHost + "\r\n" +
                               "GET /scenario.json HTTP/1.1\r\nHost: evil:8750\r\n\r\n" +
                               "GET /scenario.json HTTP/1.1\r\n" + kHost + "Connection: close\r\n\r\n" +
                               "GET /scenario.json HTTP/1.1\r\n" + kHost + "\r\n";
  // In order: the GET, the HEAD, POST is not allowed, an unknown path, a host that is not
  // loopback, and the closing GET.
  const std::vector<int> statuses = {200, 200, 405, 404, 403, 200};
  // A piece of 1 cuts between every byte. The other sizes cut requests at different places,
  // including inside the POST's body.
  for (std::size_t piece : {0, 1, 2, 3, 7, 64}) {
    const auto replies = exchanged(pipeline, piece, nullptr, {1});
    ASSERT_EQ(replies.size(), statuses.size()) << "pieces of " << piece;
    for (std::size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(replies[i].status, statuses[i]) << piece << " " << i;
    EXPECT_EQ(replies[0].body, "{\"j\":1}");
    EXPECT_EQ(replies[1].header("content-length"), "7");  // HEAD: the length, no body
    EXPECT_TRUE(replies[1].body.empty());
    // The closing answer says so itself.
    EXPECT_EQ(replies[5].header("connection"), "close");  // and nothing after it is answered
  }
}

// Every answer to HEAD, whatever its status, is the head of the answer to GET
// and nothing after it.
TEST(PreviewExchange, AnswersHeadWithTheHeadOfItsAnswerToGet) {
  const PreviewSite site({"127.0.0.1", 8750}, "");
  const PreviewState state = first_build_state();
  // Each request is made on a fresh exchange. Its head, a "|" separator and its body parts are
  // joined, so the output of HEAD can be compared with GET's output up to the separator.
  const auto answer_to = [&](const std::string& method, const char* target, const char* host) {
    PreviewExchange exchange;
    exchange.receive(method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    const std::optional<HttpAnswer> a = exchange.next(site, state);
    return a ? a->head + "|" + a->own_body + std::string(a->body) : std::string("no answer");
  };
  const struct {
    const char* target;
    const char* host;
    const char* status;
  } cases[] = {{"/scenario.json", "127.0.0.1:8750", " 200 "}, {"/", "127.0.0.1:8750", " 200 "},
               {"/nothing", "127.0.0.1:8750", " 404 "}, {"/scenario.json", "evil:8750", " 403 "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + std::string(" ") + c.host);
    const std::string get = answer_to("GET", c.target, c.host);
    const std::string head = answer_to("HEAD", c.target, c.host);
    // The status code is matched with spaces around it, as it appears in the status line.
    EXPECT_NE(get.find(c.status), std::string::npos) << get.substr(0, 40);
    // GET must have a body even for 404 and 403, so that the check below shows HEAD leaves the
    // body out rather than there being none.
    ASSERT_GT(get.size(), get.find('|') + 1) << "GET has a body";
    // For HEAD, the head must be exactly GET's head followed by the separator, with nothing after
    // it.
    EXPECT_EQ(head, get.substr(0, get.find('|') + 1));
  }
}

TEST(PreviewExchange, HoldsNoMoreThanTheHeaderLimitWhateverIsSent) {
  const HttpLimits limits;
  // These 100000 lines come to more than a megabyte and never reach the blank line that ends a
  // header.
  const std::string endless = "GET / HTTP/1.1\r\n" + std::string(kHost) + header_lines(100000);
  std::size_t most = 0;
  // The bytes are received in 4096-byte pieces.
  const auto replies = exchanged(endless, 4096, &most);
  ASSERT_EQ(replies.size(), 1u);
  // Only one answer is given, a 431, and nothing is read after it.
  EXPECT_EQ(replies[0].status, 431);
  // Held bytes may exceed the header bound by at most one piece, because a whole piece is received
  // before the reader can refuse.
  EXPECT_LE(most, limits.header_bytes + 4096);
}

TEST(PreviewAccess, LoopbackIsTheWholeRangeInAnySpelling) {
  const struct {
    const char* host;
    bool loopback;
  } cases[] = {
      {"127.0.0.1", true},        {"127.0.0.2", true},      {"127.255.255.255", true}, {"127.1.2.3", true},
      {"localhost", true},        {"LOCALHOST", true},      {"::1", true},             {"0:0:0:0:0:0:0:1", true},
      {"0000::0001", true},       {"::ffff:127.0.0.9", true}, {"::FFFF:127.0.0.1", true},
      {"126.0.0.1", false},       {"128.0.0.1", false},     {"127.0.0.256", false},    {"127.0.0", false},
      {"127.0.0.1.", false},      {"127.0.0.1.evil", false}, {"1127.0.0.1", false},    {"::2", false},
      {"::", false},              {"1::1", false},          {"::ffff:10.0.0.1", false}, {"::1::", false},
      {"0:0:0:0:0:0:0:0:1", false}, {"", false},            {"localhost.evil", false}, {"127.o.0.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_loopback_host(c.host), c.loopback) << c.host;
}

TEST(PreviewAccess, AServerOnAnotherAddressTakesAnyAddressLiteralButNoOtherName) {
  const ListenAddress everywhere{"0.0.0.0", 8750};
  // A server that listens on every address accepts any address literal that carries its own port,
  // IPv4 or bracketed IPv6.
  EXPECT_TRUE(request_allowed(everywhere, "192.168.1.9:8750", std::nullopt, std::nullopt));
  EXPECT_TRUE(request_allowed(everywhere, "[fe80::1]:8750", std::nullopt, std::nullopt));
  // A DNS name is refused even with the right port.
  EXPECT_FALSE(request_allowed(everywhere, "rebound.example:8750", std::nullopt, std::nullopt));
  // The port must match the server's.
  EXPECT_FALSE(request_allowed(everywhere, "192.168.1.9:8751", std::nullopt, std::nullopt));
  const ListenAddress loopback{"127.0.0.1", 8750};
  // A server that listens on loopback refuses a host that is not loopback.
  EXPECT_FALSE(request_allowed(loopback, "192.168.1.9:8750", std::nullopt, std::nullopt));
  // A given Origin must match the Host exactly. Both addresses below are loopback, yet the
  // mismatch in the second call is refused.
  EXPECT_TRUE(request_allowed(loopback, "127.0.0.5:8750", std::string_view("http://127.0.0.5:8750"), std::nullopt));
  EXPECT_FALSE(request_allowed(loopback, "127.0.0.5:8750", std::string_view("http://127.0.0.1:8750"), std::nullopt));
}

TEST(PreviewToken, IsLongRandomAndHex) {
  const std::string a = new_preview_token(), b = new_preview_token();
  // The token is 32 lowercase hex characters.
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  // Two calls give different tokens.
  EXPECT_NE(a, b);
  // The cookie's name depends on the port, so servers on different ports do not read each other's
  // cookie.
  EXPECT_NE(token_cookie_name(8750), token_cookie_name(8751));
}

TEST(PreviewToken, IsFoundInTheQueryOrItsOwnCookieOnly) {
  // The token is compared in full: one character short or one too many is not proof.
  const std::string t = "abcd";
  const std::string name = token_cookie_name(1);
  const struct {
    std::string target;
    std::optional<std::string> cookie;
    TokenProof proof;
  } cases[] = {
      {"/?token=abcd", std::nullopt, TokenProof::kQuery},
      {"/x?a=1&token=abcd&b=2", std::nullopt, TokenProof::kQuery},
      {"/?token=abcd#frag", std::nullopt, TokenProof::kQuery},
      {"/?token=abc", std::nullopt, TokenProof::kNone},
      {"/?token=abcde", std::nullopt, TokenProof::kNone},
      {"/?xtoken=abcd", std::nullopt, TokenProof::kNone},
      {"/token=abcd", std::nullopt, TokenProof::kNone},
      {"/", name + "=abcd", TokenProof::kCookie},
      {"/", "x=1;  " + name + "=abcd ;y=2", TokenProof::kCookie},
      {"/", name + "=abce", TokenProof::kNone},
      {"/", "sb_preview_2=abcd", TokenProof::kNone},
      {"/", "x" + name + "=abcd", TokenProof::kNone},
      {"/?token=bad", name + "=abcd", TokenProof::kCookie},
  };
  for (const auto& c : cases) {
    const auto cookie = c.cookie ? std::optional<std::string_view>(*c.cookie) : std::nullopt;
    // The query must have a parameter named exactly "token", and anything after '#' is not part of
    // its value. The cookie must carry exactly the given name, with spaces around the pairs
    // allowed. A good cookie is proof even when the query token is wrong.
    EXPECT_EQ(token_presented(c.target, cookie, name, t), c.proof) << c.target << " " << c.cookie.value_or("-");
  }
  // An empty expected token is never matched, even by an empty query value.
  EXPECT_EQ(token_presented("/?token=", std::nullopt, name, ""), TokenProof::kNone);
}

/// The embedded descriptions saved in a folder of their own, as an editor
/// leaves them, and the preview's request for them.
struct SavedDescriptions {
  // dir is declared first, so it is built before the paths that are made from it. line and train
  // come before request, which is built from them.
  test::TempDir dir;
  std::filesystem::path line = dir.path() / "Firenze_Bologna_linea.txt";
  std::filesystem::path train = dir.path() / "Firenze_Bologna_1536-.txt";
  PreviewRequest request{line.string(), train.string(), "Firenze_Bologna", "1536", {}};

  SavedDescriptions() {
    save(line, test::embedded_line_text());
    save(train, test::embedded_train_text());
  }
  static void save(const std::filesystem::path& p, const std::string& text) {
    // Binary mode and truncation write the bytes exactly, with no newline translation, and each
    // save replaces the whole file.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
};

TEST(PreviewRebuilds, ASaveOfTheSameBytesBuildsNothing) {
  const SavedDescriptions saved;
  const auto& [dir, line, train, request] = saved;
  const auto write = SavedDescriptions::save;
  // The starting hash is that of the descriptions as saved now, so an unchanged save counts as the
  // current build, number 1.
  PreviewRebuilds rebuilds(request, sources_hash(read_descriptions(request)));
  int started = 0;
  const auto starting = [&] { ++started; };

  // Identical bytes give the same hash: no build, the number stays 1, and the starting callback is
  // not called.
  write(train, test::embedded_train_text());  // saved unchanged
  EXPECT_EQ(rebuilds.after_save(starting), nullptr);
  EXPECT_EQ(rebuilds.number(), 1u);
  EXPECT_EQ(started, 0);

  // One added newline changes the hash. That makes build 2, and the starting callback is called
  // once for it.
  write(train, test::embedded_train_text() + "\n");
  auto changed = rebuilds.after_save(starting);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->number, 2u);
  EXPECT_EQ(started, 1);
  // A second call with nothing changed builds nothing.
  EXPECT_EQ(rebuilds.after_save(starting), nullptr);

  // A missing file still yields a build, number 3, whose summary names the file that could not be
  // read.
  std::filesystem::remove(line);  // unreadable: a build that says so
  auto gone = rebuilds.after_save(starting);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(gone->number, 3u);
  EXPECT_NE(gone->summary.find("Firenze_Bologna_linea.txt"), std::string::npos) << gone->summary;
  write(line, test::embedded_line_text());  // back as it was: built again
  auto back = rebuilds.after_save(starting);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->number, 4u);
  // The train still has the added newline, so the sources are the same bytes as at build 2 and the
  // hash matches that build's hash.
  EXPECT_EQ(back->hash, changed->hash);
}

TEST(PreviewRebuilds, TheLastPictureStaysWhileTheDescriptionsCannotBeBuiltOrRead) {
  const SavedDescriptions saved;
  const auto& [dir, line, train, request] = saved;
  const auto write = SavedDescriptions::save;
  // The first build is made directly from the saved texts as number 1. It must have a picture for
  // the rebuilds to keep.
  const auto first = std::make_shared<const PreviewBuild>(build_preview(request, read_descriptions(request), 1));
  ASSERT_NE(first->picture, nullptr);
  // The rebuilds are given that build's hash and picture as the last ones that worked.
  PreviewRebuilds rebuilds(request, first->hash, first->picture);
  const auto scene_of = [](const PreviewBuild& b) { return nlohmann::json::parse(b.json)["scene"]; };
  // These tests do not count starts.
  const auto starting = [] {};

  std::string unreadable = test::embedded_line_text();
  // Five characters of the line description are changed to letters, so it still reads but no
  // longer builds.
  unreadable.replace(unreadable.find("97000"), 5, "97OOO");
  write(line, unreadable);
  const auto broken = rebuilds.after_save(starting);
  ASSERT_NE(broken, nullptr);
  // kept_picture names the build whose picture is still shown, that build's hash, and the reason
  // the new one failed.
  const nlohmann::json kept = nlohmann::json::parse(broken->json)["kept_picture"];
  EXPECT_EQ(kept["build"], 1);
  EXPECT_EQ(kept["hash"], first->hash);
  EXPECT_NE(kept["reason"].get<std::string>().find("error 25"), std::string::npos) << kept.dump();
  // The scene in the failed build's JSON is the first build's scene.
  EXPECT_EQ(scene_of(*broken), scene_of(*first));

  // A missing file after a failed build keeps the same picture, still from build 1.
  std::filesystem::remove(train);  // and then a file gone: the same picture still
  const auto gone = rebuilds.after_save(starting);
  ASSERT_NE(gone, nullptr);
  EXPECT_EQ(nlohmann::json::parse(gone->json)["kept_picture"]["build"], 1);
  EXPECT_EQ(scene_of(*gone), scene_of(*first));

  write(line, test::embedded_line_text());
  // The train keeps an extra newline, so its hash differs from the first build's and a real
  // rebuild follows.
  write(train, test::embedded_train_text() + "\n");
  const auto mended = rebuilds.after_save(starting);
  ASSERT_NE(mended, nullptr);
  // A build that succeeds clears kept_picture and carries a picture of its own.
  EXPECT_TRUE(nlohmann::json::parse(mended->json)["kept_picture"].is_null());
  EXPECT_NE(mended->picture, first->picture);
}

}  // namespace
}  // namespace sb
