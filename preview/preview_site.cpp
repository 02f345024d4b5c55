/*
 * Decides what the preview answers, with no socket involved. A request passes in order through the
 * Host and origin check, the token check (a token in the query also sets the cookie), /show, the
 * method check, and then the routes /events, /scenario.json and the assets. Answers carry prebuilt
 * head bytes and a body; the /scenario.json body is a view into a build kept alive by keep.
 * events_of and keep_alive_comment produce the text the server writes to event streams.
 */
#include "preview/preview_site.h"

#include <algorithm>
#include <optional>

#include "preview/preview_assets.h"
#include "preview/preview_token.h"

namespace sb {
namespace {

/// Sent with every answer: nothing here may be framed, sniffed, cached or
/// read by another origin, and the page loads nothing but its own files.
constexpr std::string_view kSafetyHeaders =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self' data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "X-Frame-Options: DENY\r\n"
    "Cross-Origin-Resource-Policy: same-origin\r\n"
    "Cross-Origin-Opener-Policy: same-origin\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n";

// Any status not listed here gets the reason "Error".
std::string_view reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

// Content-Length comes from the given length. Every line in extra must end in CRLF, because the
// blank line is appended after it.
std::string head_of(int status, std::string_view content_type, std::size_t length, bool close,
                    std::string_view extra = {}) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason(status)) + "\r\n";
  head += "Content-Type: " + std::string(content_type) + "\r\n";
  head += "Content-Length: " + std::to_string(length) + "\r\n";
  head += kSafetyHeaders;
  head += extra;
  if (close) head += "Connection: close\r\n";
  return head + "\r\n";
}

HttpAnswer text_answer(int status, std::string text, bool close, std::string_view extra = {}) {
  HttpAnswer a;
  a.status = status;
  a.close = close;
  // The length is taken from the text before it is moved into own_body.
  a.head = head_of(status, "text/plain; charset=utf-8", text.size(), close, extra);
  a.own_body = std::move(text);
  return a;
}

// With no '?', find returns npos and min picks the whole target. For example, "/events?token=x"
// gives "/events".
std::string_view path_of(std::string_view target) { return target.substr(0, std::min(target.find('?'), target.size())); }

/// The value of parameter `name` in the query of a request target; nothing when absent.
std::optional<std::string_view> show_query_value(std::string_view target, std::string_view name) {
  const std::size_t query = target.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  std::string_view rest = target.substr(query + 1);
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('&'), rest.size());
    const std::string_view pair = rest.substr(0, end);
    // The name must be followed directly by '=', so the "file=line" pair does not match the name
    // "line". For "/show?file=line&line=12", "line" gives "12". The first match wins, and values
    // are not decoded.
    if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
      return pair.substr(name.size() + 1);
    }
    // The min keeps the final pair, which has no '&' after it, from stepping past the end.
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return std::nullopt;
}

/// A click on the page asks the editor to show a line: 200 when passed on.
HttpAnswer show_line_answer(const RequestHead& request, const ShowLineRequest& show_line, bool close,
                            const std::string& extra) {
  // Without an editor, /show is 404 whatever the method.
  if (!show_line) return text_answer(404, "404: no editor follows this page\n", close, extra);
  if (request.method != "POST") return text_answer(405, "only POST\n", close, "Allow: POST\r\n" + extra);
  const std::optional<std::string_view> file = show_query_value(request.target, "file");
  const std::optional<std::string_view> line = show_query_value(request.target, "line");
  int number = 0;
  // At most nine digits keeps stoi within int, since 999999999 is below 2^31. Both "line=0" and an
  // empty value lead to 400.
  const bool read = line && !line->empty() && line->size() <= 9 &&
                    std::all_of(line->begin(), line->end(), [](char c) { return c >= '0' && c <= '9'; });
  if (read) number = std::stoi(std::string(*line));
  if (!file || !read || number < 1) return text_answer(400, "give file=line|train and line=N\n", close, extra);
  if (!show_line(*file, number)) return text_answer(404, "404: no such description\n", close, extra);
  // A body, not 204: Chromium reports a fetch answered with no content as aborted.
  return text_answer(200, "asked the editor to show it\n", close, extra);
}

std::string build_event(const PreviewBuild& b) {
  // One server-sent event named build: a data line of JSON, then a blank line ending the event.
  // Build 3 gives "event: build\ndata: {\"build\":3,...}\n\n".
  return "event: build\ndata: {\"build\":" + std::to_string(b.number) + ",\"hash\":\"" + b.hash + "\",\"built_at\":\"" +
         b.built_at + "\"}\n\n";
}

}  // namespace

PreviewSite::PreviewSite(ListenAddress address, std::string token, ShowLineRequest show_line)
    : address_(std::move(address)),
      token_(std::move(token)),
      cookie_name_(token_cookie_name(address_.port)),
      show_line_(std::move(show_line)) {}

HttpAnswer PreviewSite::refusal(RequestFault fault) {
  switch (fault) {
    // Every refusal closes the connection, since the rest of the stream cannot be trusted to line
    // up with request boundaries.
    case RequestFault::kHeaderTooLarge: return text_answer(431, "request header too large\n", true);
    case RequestFault::kBodyTooLarge: return text_answer(413, "request body too large\n", true);
    default: return text_answer(400, "bad request\n", true);
  }
}

HttpAnswer PreviewSite::answer(const RequestHead& request, const PreviewState& state) const {
  const bool close = !request.keep_alive;
  const auto optional_view = [](const std::optional<std::string>& s) {
    return s ? std::optional<std::string_view>(*s) : std::nullopt;
  };
  // A request with no Host header is refused before the token is even looked at.
  if (!request.host || !request_allowed(address_, *request.host, optional_view(request.origin),
                                        optional_view(request.fetch_site))) {
    return text_answer(403, "refused: this server answers only its own page at " + address_.url() + "\n", close);
  }
  std::string extra;
  if (!token_.empty()) {
    const TokenProof proof = token_presented(request.target, optional_view(request.cookie), cookie_name_, token_);
    if (proof == TokenProof::kNone) {
      return text_answer(403, "refused: open the address the preview printed, with its token\n", close);
    }
    // A token proved by the query sets the cookie, so the page's later requests pass by cookie. A
    // cookie proof adds nothing.
    if (proof == TokenProof::kQuery) extra = "Set-Cookie: " + token_cookie(cookie_name_, token_) + "\r\n";
  }
  // /show is routed before the GET/HEAD check because it takes only POST.
  if (path_of(request.target) == "/show") return show_line_answer(request, show_line_, close, extra);
  const bool head_only = request.method == "HEAD";
  if (!head_only && request.method != "GET") {
    return text_answer(405, "only GET and HEAD\n", close, "Allow: GET, HEAD\r\n");
  }
  const std::string_view path = path_of(request.target);
  HttpAnswer a;
  a.close = close;
  if (path == "/events") {
    // A HEAD request to /events gets the head but no stream, and still closes.
    a.event_stream = !head_only;
    a.close = true;  // the stream's body lasts until the connection ends
    a.head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n" + std::string(kSafetyHeaders) + extra +
             "X-Accel-Buffering: no\r\nConnection: close\r\n\r\n";
    return a;
  }
  std::string_view type, body;
  if (path == "/scenario.json") {
    // Holding the build keeps the JSON view valid even if publish replaces served.build before the
    // write completes.
    a.keep = state.build;
    type = "application/json";
    body = state.build->json;
  } else {
    const PreviewAsset* asset = nullptr;
    // The last asset with a matching path wins; no match gives 404.
    for (const PreviewAsset& candidate : preview_assets()) {
      if (candidate.path == path) asset = &candidate;
    }
    if (asset == nullptr) return text_answer(404, "404\n", close, extra);
    type = asset->content_type;
    body = asset->bytes;
  }
  a.head = head_of(200, type, body.size(), close, extra);
  a.body = body;  // the exchange leaves it out of an answer to HEAD
  return a;
}

std::string PreviewSite::events_of(const PreviewState& state) {
  // "retry: 1000" asks the browser to reconnect after 1000 ms. A "building" event precedes the
  // build event only while a build is under way.
  return std::string("retry: 1000\n") + (state.building ? "event: building\ndata: {}\n\n" : "") +
         build_event(*state.build);
}

// A line starting with ':' is a comment that event-stream clients ignore.
std::string PreviewSite::keep_alive_comment() { return ": still here\n\n"; }

}  // namespace sb
