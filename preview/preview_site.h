#pragma once
// What the preview answers to each request, decided without any socket: the
// checks of who is asking (Host, origin, token), the routes, and the bytes of
// every answer. The server only moves these bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "preview/http_request_reader.h"
#include "preview/preview_access.h"
#include "preview/preview_build.h"

namespace sb {

/// The build being served and whether another is under way.
struct PreviewState {
  std::shared_ptr<const PreviewBuild> build;
  bool building = false;
  std::uint64_t changes = 0;  ///< counts every change a stream must pass on
};

/// One answer: its head and body bytes. The body may be a build's JSON, kept
/// alive by `keep` rather than copied.
struct HttpAnswer {
  int status = 200;
  std::string head;            ///< status line and headers, up to the blank line
  std::string own_body;        ///< a body of its own …
  std::string_view body;       ///< … or one owned by `keep` (the exchange sends neither for HEAD)
  std::shared_ptr<const void> keep;
  bool close = false;          ///< the connection ends once this is sent
  bool event_stream = false;   ///< the body follows as events, until the connection ends
};

/// Asks an editor to show line `line` of the "line" or "train" description;
/// false when it has no such file.
using ShowLineRequest = std::function<bool(std::string_view file, int line)>;

class PreviewSite {
 public:
  /// `token` empty: no token is asked for. With `show_line`, a POST to
  /// /show?file=line|train&line=N asks the editor behind the page to show
  /// that line (200); without, /show is not found.
  PreviewSite(ListenAddress address, std::string token, ShowLineRequest show_line = nullptr);

  const ListenAddress& address() const { return address_; }

  /// The answer to a request read whole.
  HttpAnswer answer(const RequestHead& request, const PreviewState& state) const;
  /// The answer to a request that could not be read; it closes the connection.
  static HttpAnswer refusal(RequestFault fault);

  /// What a new event stream is sent first, and after changes it has not been
  /// told: only the latest state, however many it missed.
  static std::string events_of(const PreviewState& state);
  /// A comment that keeps an idle stream open and finds closed ones.
  static std::string keep_alive_comment();

 private:
  ListenAddress address_;
  std::string token_;
  std::string cookie_name_;
  ShowLineRequest show_line_;
};

}  // namespace sb
