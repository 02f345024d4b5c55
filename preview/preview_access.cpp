#include "preview/preview_access.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <vector>

namespace sb {
namespace {

struct HostPort {
  std::string name;  ///< lower case, IPv6 without brackets
  std::string port;  ///< empty when not given
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// "[::1]:8750" gives "::1" and "8750", and "LocalHost:80" gives "localhost" and "80". A bare "::1"
// is refused because it has two colons outside brackets. The port is kept as text, so "080" later
// fails to match port 80.
std::optional<HostPort> split_host(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return std::nullopt;
    // "[::1]" has no port and gives "", which never equals a listening port written as digits.
    return HostPort{lower(text.substr(1, close - 1)), std::string(rest.empty() ? rest : rest.substr(1))};
  }
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return HostPort{lower(text), ""};
  if (text.find(':') != colon) return std::nullopt;  // a bare IPv6 address must be in brackets
  return HostPort{lower(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

/// Dotted quad, each number 0 to 255 in at most three digits.
std::optional<std::array<std::uint8_t, 4>> parse_ipv4(std::string_view text) {
  std::array<std::uint8_t, 4> out{};
  for (std::size_t part = 0; part < 4; ++part) {
    // find() gives npos when no dot is left; the min makes the last part take the rest of the
    // text.
    const std::size_t end = std::min(text.find('.'), text.size());
    const std::string_view digits = text.substr(0, end);
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    out[part] = static_cast<std::uint8_t>(value);
    // Three dots exactly: none after the last part.
    if ((part < 3) == (end == text.size())) return std::nullopt;
    text = end == text.size() ? std::string_view() : text.substr(end + 1);
  }
  return out;
}

/// One side of "::": hex groups of one to four digits, the last of which may be
/// an IPv4 address (two groups) when `tail` is set.
std::optional<std::vector<std::uint16_t>> parse_groups(std::string_view text, bool tail) {
  std::vector<std::uint16_t> groups;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(':'), text.size());
    const std::string_view g = text.substr(0, end);
    if (tail && end == text.size() && g.find('.') != std::string_view::npos) {
      const auto v4 = parse_ipv4(g);
      if (!v4) return std::nullopt;
      groups.push_back(static_cast<std::uint16_t>((*v4)[0] << 8 | (*v4)[1]));
      groups.push_back(static_cast<std::uint16_t>((*v4)[2] << 8 | (*v4)[3]));
      return groups;
    }
    // Only lower-case hex digits are accepted, so callers must pass lowered text.
    if (g.empty() || g.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : g) {
      const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                    : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                                : -1;
      if (d < 0) return std::nullopt;
      value = value * 16 + static_cast<unsigned>(d);
    }
    groups.push_back(static_cast<std::uint16_t>(value));
    if (end == text.size()) break;
    text = text.substr(end + 1);
    // "1:" is refused here; empty text yields an empty vector, which stands for an empty side of
    // "::".
    if (text.empty()) return std::nullopt;  // a trailing single colon
  }
  return groups;
}

/// The eight groups of an IPv6 address (lower case, no brackets, no zone).
std::optional<std::array<std::uint16_t, 8>> parse_ipv6(std::string_view text) {
  // Without "::" exactly eight groups are needed. With it, the two sides may total at most seven,
  // so the gap is at least one zero group. For "::1", the head is empty and the tail [1] is copied
  // to the end, giving 0,0,0,0,0,0,0,1.
  const std::size_t gap = text.find("::");
  std::optional<std::vector<std::uint16_t>> head, tail;
  if (gap == std::string_view::npos) {
    head = parse_groups(text, true);
    tail = std::vector<std::uint16_t>();
    if (!head || head->size() != 8) return std::nullopt;
  } else {
    if (text.find("::", gap + 1) != std::string_view::npos) return std::nullopt;
    head = parse_groups(text.substr(0, gap), false);
    tail = parse_groups(text.substr(gap + 2), true);
    if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
  }
  std::array<std::uint16_t, 8> out{};
  std::copy(head->begin(), head->end(), out.begin());
  std::copy(tail->begin(), tail->end(), out.end() - static_cast<std::ptrdiff_t>(tail->size()));
  return out;
}

// Both parsers take the name as split_host left it: lower case and without brackets.
bool is_ip_address(const std::string& name) { return parse_ipv4(name) || parse_ipv6(name); }

}  // namespace

bool is_loopback_host(std::string_view host) {
  // Lowering first lets "::FFFF:7F00:1" and "LOCALHOST" match. The host must be bare, without
  // brackets.
  const std::string name = lower(host);
  if (name == "localhost") return true;
  if (const auto v4 = parse_ipv4(name)) return (*v4)[0] == 127;
  if (const auto v6 = parse_ipv6(name)) {
    const std::array<std::uint16_t, 8> one{0, 0, 0, 0, 0, 0, 0, 1};
    // ::ffff:127.x.y.z is the IPv4 loopback seen through an IPv6 socket.
    const bool mapped = std::all_of(v6->begin(), v6->begin() + 5, [](std::uint16_t g) { return g == 0; }) &&
                        (*v6)[5] == 0xffff && ((*v6)[6] >> 8) == 127;
    return *v6 == one || mapped;
  }
  return false;
}

bool ListenAddress::loopback() const { return is_loopback_host(host); }

std::string ListenAddress::url() const {
  // A colon can only appear in an IPv6 literal, which a URL must wrap in brackets.
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

namespace {

bool host_allowed(const ListenAddress& address, std::string_view header) {
  const std::optional<HostPort> h = split_host(header);
  // The port is compared as text, so the Host header must give the port and spell it exactly as
  // to_string writes it.
  if (!h || h->port != std::to_string(address.port)) return false;
  if (h->name == lower(address.host) || is_loopback_host(h->name)) return true;
  return !address.loopback() && is_ip_address(h->name);
}

bool origin_allowed(const ListenAddress& address, std::string_view host, std::string_view origin) {
  const std::string prefix = "http://";
  if (origin.substr(0, prefix.size()) != prefix) return false;
  // Same origin: the page was loaded from the very host the request names.
  return lower(origin.substr(prefix.size())) == lower(host) && host_allowed(address, host);
}

}  // namespace

bool request_allowed(const ListenAddress& address, std::string_view host, std::optional<std::string_view> origin,
                     std::optional<std::string_view> fetch_site) {
  if (!host_allowed(address, host)) return false;
  if (origin && !origin_allowed(address, host, *origin)) return false;
  // A missing Sec-Fetch-Site header is accepted. Per the Fetch Metadata standard, "none" marks a
  // navigation the user started rather than a page.
  return !fetch_site || *fetch_site == "same-origin" || *fetch_site == "none";
}

}  // namespace sb
