/*
 * Makes the preview's random token, names the cookie that carries it, and checks whether a request
 * presents it. The check looks first in the target's query, then in the Cookie header. Pairs are
 * split by any_pair, and values are compared by same_secret, which has no early exit for equal
 * lengths.
 */
#include "preview/preview_token.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace sb {
namespace {

/// Compares in a time that does not tell how many leading characters matched.
bool same_secret(std::string_view given, std::string_view token) {
  // Sizes that differ return at once; only equal sizes have every character compared.
  if (given.size() != token.size()) return false;
  unsigned char diff = 0;
  // Differences are ORed together, so the loop always runs to the end.
  for (std::size_t i = 0; i < token.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

/// Calls `each(name, value)` for every `name=value` of a list split by
/// `separator`, its parts trimmed of spaces.
template <typename Each>
bool any_pair(std::string_view list, char separator, Each each) {
  while (!list.empty()) {
    const std::size_t end = std::min(list.find(separator), list.size());
    std::string_view item = list.substr(0, end);
    // The last item leaves an empty list, which ends the loop.
    list = end == list.size() ? std::string_view() : list.substr(end + 1);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    const std::size_t eq = item.find('=');
    if (eq != std::string_view::npos && each(item.substr(0, eq), item.substr(eq + 1))) return true;
  }
  return false;
}

}  // namespace

std::string new_preview_token() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string token;
  while (token.size() < 32) {
    std::uint32_t bits = source();
    // Each 32-bit draw yields eight hex digits, lowest nibble first, so four draws make 32
    // characters.
    for (int i = 0; i < 8; ++i, bits >>= 4) token += kHex[bits & 0xf];
  }
  return token;
}

// Port 8750 gives "sb_preview_8750".
std::string token_cookie_name(int port) { return "sb_preview_" + std::to_string(port); }

TokenProof token_presented(std::string_view target, std::optional<std::string_view> cookie,
                           std::string_view cookie_name, std::string_view token) {
  if (token.empty()) return TokenProof::kNone;
  const std::size_t query = target.find('?');
  if (query != std::string_view::npos) {
    std::string_view q = target.substr(query + 1);
    // Anything from '#' on is dropped before the pairs are read.
    q = q.substr(0, std::min(q.find('#'), q.size()));
    // The query is checked first, so a request with both a query token and a cookie reports kQuery
    // and is sent the cookie again.
    if (any_pair(q, '&', [&](std::string_view n, std::string_view v) { return n == "token" && same_secret(v, token); }))
      return TokenProof::kQuery;
  }
  if (cookie && any_pair(*cookie, ';', [&](std::string_view n, std::string_view v) {
        return n == cookie_name && same_secret(v, token);
      }))
    return TokenProof::kCookie;
  return TokenProof::kNone;
}

std::string token_cookie(std::string_view cookie_name, std::string_view token) {
  return std::string(cookie_name) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace sb
