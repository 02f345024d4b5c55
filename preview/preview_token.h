#pragma once
// The preview's secret. Anyone on this machine can reach a loopback port, so
// the page is served only to those who know the token the preview printed:
// in the address's `token` query parameter the first time, then in a cookie
// the answer sets, which the page's own requests carry from then on.

#include <optional>
#include <string>
#include <string_view>

namespace sb {

/// 32 hex digits (128 bits) from the standard library's non-deterministic source.
std::string new_preview_token();

/// The cookie that carries the token of the preview on `port`: browsers keep
/// cookies per host, not per port, so two previews must not share a name.
std::string token_cookie_name(int port);

/// How a request showed the token.
enum class TokenProof { kNone, kQuery, kCookie };

/// Whether `target` ("/path?query") holds `token=TOKEN` or the `cookie` header
/// holds the cookie named `cookie_name` with the value TOKEN. An empty token
/// is never matched.
TokenProof token_presented(std::string_view target, std::optional<std::string_view> cookie,
                           std::string_view cookie_name, std::string_view token);

/// "name=TOKEN; Path=/; HttpOnly; SameSite=Strict": the page's requests carry
/// it, other sites' requests and its own scripts do not.
std::string token_cookie(std::string_view cookie_name, std::string_view token);

}  // namespace sb
