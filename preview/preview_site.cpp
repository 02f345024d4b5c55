#include "preview/preview_site.h"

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
  a.head = head_of(status, "text/plain; charset=utf-8", text.size(), close, extra);
  a.own_body = std::move(text);
  return a;
}

std::string_view path_of(std::string_view target) { return target.substr(0, std::min(target.find('?'), target.size())); }

std::string build_event(const PreviewBuild& b) {
  return "event: build\ndata: {\"build\":" + std::to_string(b.number) + ",\"hash\":\"" + b.hash + "\",\"built_at\":\"" +
         b.built_at + "\"}\n\n";
}

}  // namespace

PreviewSite::PreviewSite(ListenAddress address, std::string token)
    : address_(std::move(address)), token_(std::move(token)), cookie_name_(token_cookie_name(address_.port)) {}

HttpAnswer PreviewSite::refusal(RequestFault fault) {
  switch (fault) {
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
    if (proof == TokenProof::kQuery) extra = "Set-Cookie: " + token_cookie(cookie_name_, token_) + "\r\n";
  }
  const bool head_only = request.method == "HEAD";
  if (!head_only && request.method != "GET") {
    return text_answer(405, "only GET and HEAD\n", close, "Allow: GET, HEAD\r\n");
  }
  const std::string_view path = path_of(request.target);
  HttpAnswer a;
  a.close = close;
  if (path == "/events") {
    a.event_stream = !head_only;
    a.close = true;  // the stream's body lasts until the connection ends
    a.head = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n" + std::string(kSafetyHeaders) + extra +
             "X-Accel-Buffering: no\r\nConnection: close\r\n\r\n";
    return a;
  }
  std::string_view type, body;
  if (path == "/scenario.json") {
    a.keep = state.build;
    type = "application/json";
    body = state.build->json;
  } else {
    const PreviewAsset* asset = nullptr;
    for (const PreviewAsset& candidate : preview_assets()) {
      if (candidate.path == path) asset = &candidate;
    }
    if (asset == nullptr) return text_answer(404, "404\n", close, extra);
    type = asset->content_type;
    body = asset->bytes;
  }
  a.head = head_of(200, type, body.size(), close, extra);
  if (!head_only) a.body = body;
  return a;
}

std::string PreviewSite::events_of(const PreviewState& state) {
  return std::string("retry: 1000\n") + (state.building ? "event: building\ndata: {}\n\n" : "") +
         build_event(*state.build);
}

std::string PreviewSite::keep_alive_comment() { return ": still here\n\n"; }

}  // namespace sb
