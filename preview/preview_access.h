#pragma once
// Who may talk to the preview server. It serves a page about files on this
// machine, so only pages of its own origin may read it: a Host header that
// names another site (DNS rebinding) or a request from another origin is refused.

#include <optional>
#include <string>
#include <string_view>

namespace sb {

/// True for "localhost", 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104, in any
/// spelling of the address (upper-case hex, leading zeros of IPv6 groups).
bool is_loopback_host(std::string_view host);

/// The address the server listens on.
struct ListenAddress {
  std::string host;  ///< as given: "127.0.0.1", "::1", "0.0.0.0", a name
  int port = 0;

  /// True for 127.0.0.0/8, ::1 and "localhost".
  bool loopback() const;
  /// "http://127.0.0.1:8750/" (IPv6 hosts in brackets).
  std::string url() const;
};

/// True when a request with this Host header (and Origin and Sec-Fetch-Site
/// headers, when sent) is one of the server's own: the Host names the port
/// it listens on and the listening host, "localhost", a loopback address or,
/// for a server not bound to loopback, any IP address (a name other than the
/// listening host could be rebound to this machine).
bool request_allowed(const ListenAddress& address, std::string_view host, std::optional<std::string_view> origin,
                     std::optional<std::string_view> fetch_site);

}  // namespace sb
