#include "driver/preview_access.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>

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

// "[::1]:8080" gives ::1 and 8080, "[::1]" gives an empty port, and an unbracketed "a:b:c" or
// "[::1]x" gives nothing.
std::optional<HostPort> split_host(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty() && rest.front() != ':') return std::nullopt;
    return HostPort{lower(text.substr(1, close - 1)), std::string(rest.empty() ? rest : rest.substr(1))};
  }
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return HostPort{lower(text), ""};
  if (text.find(':') != colon) return std::nullopt;  // a bare IPv6 address must be in brackets
  return HostPort{lower(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

bool is_ipv4(const std::string& name) {
  in_addr a{};
  return inet_pton(AF_INET, name.c_str(), &a) == 1;
}

bool is_ipv6(const std::string& name) {
  in6_addr a{};
  return inet_pton(AF_INET6, name.c_str(), &a) == 1;
}

bool is_loopback_name(const std::string& name) {
  // Every IPv4 literal that starts with 127. counts as loopback, not only 127.0.0.1.
  return name == "localhost" || name == "::1" || (is_ipv4(name) && name.rfind("127.", 0) == 0);
}

bool host_allowed(const ListenAddress& address, std::string_view header) {
  const std::optional<HostPort> h = split_host(header);
  // A Host with no port never matches, so "localhost" alone is refused on port 8080.
  if (!h || h->port != std::to_string(address.port)) return false;
  if (h->name == lower(address.host) || is_loopback_name(h->name)) return true;
  // Only a server listening beyond loopback accepts requests addressed by any literal IP.
  return !address.loopback() && (is_ipv4(h->name) || is_ipv6(h->name));
}

bool origin_allowed(const ListenAddress& address, std::string_view host, std::string_view origin) {
  const std::string prefix = "http://";
  if (origin.substr(0, prefix.size()) != prefix) return false;
  // Same origin: the page was loaded from the very host the request names.
  return lower(origin.substr(prefix.size())) == lower(host) && host_allowed(address, host);
}

}  // namespace

bool ListenAddress::loopback() const { return is_loopback_name(lower(host)); }

std::string ListenAddress::url() const {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

bool request_allowed(const ListenAddress& address, std::string_view host, std::optional<std::string_view> origin,
                     std::optional<std::string_view> fetch_site) {
  if (!host_allowed(address, host)) return false;
  if (origin && !origin_allowed(address, host, *origin)) return false;
  // Clients that send no Sec-Fetch-Site are accepted.
  return !fetch_site || *fetch_site == "same-origin" || *fetch_site == "none";
}

}  // namespace sb
