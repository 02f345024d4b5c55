#pragma once
// One connection of the preview as bytes in and answers out, without the
// socket: requests are answered one after the other in the order they came
// (pipelined ones too), and a request that cannot be read ends the exchange.

#include <optional>
#include <string>
#include <string_view>

#include "preview/http_request_reader.h"
#include "preview/preview_site.h"

namespace sb {

class PreviewExchange {
 public:
  explicit PreviewExchange(HttpLimits limits = {}) : reader_(limits) {}

  /// Adds bytes received. Call only when next() asked for more: what is held
  /// stays within the header limit and one read.
  void receive(std::string_view bytes) { input_.append(bytes); }

  /// The answer to the next request received whole, or nothing until more
  /// bytes come (or for good, once ended).
  std::optional<HttpAnswer> next(const PreviewSite& site, const PreviewState& state);

  /// No request is answered any more: an answer closed the connection.
  bool ended() const { return ended_; }
  /// Bytes received and not yet used.
  std::size_t held() const { return input_.size(); }

 private:
  RequestReader reader_;
  std::string input_;
  bool ended_ = false;
};

}  // namespace sb
