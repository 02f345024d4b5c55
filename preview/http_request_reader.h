#pragma once
// Reads HTTP requests from the bytes of one connection, within fixed bounds:
// a request whose header is too long or has too many lines, or whose body is
// larger than any this server takes, is refused as soon as that is known, so
// a client can never make the server hold more than these few kilobytes.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sb {

struct HttpLimits {
  std::size_t header_bytes = 16 * 1024;  ///< request line and header lines together (cookies of other local pages too)
  std::size_t header_lines = 100;
  std::size_t body_bytes = 16 * 1024;  ///< read and thrown away: nothing here takes a body
};

/// What the server looks at of a request; every other header is dropped unread.
struct RequestHead {
  std::string method;  ///< as sent: "GET", "HEAD", …
  std::string target;  ///< "/path?query"
  bool keep_alive = false;
  std::optional<std::string> host, origin, fetch_site, cookie;
};

enum class RequestFault {
  kNone,
  kMalformed,       ///< 400
  kHeaderTooLarge,  ///< 431: too many bytes or lines
  kBodyTooLarge,    ///< 413
};

/// One request at a time: feed it bytes until done() or fault(), take the
/// head, then start() the next one.
class RequestReader {
 public:
  explicit RequestReader(HttpLimits limits = {});
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  /// Reads what it can of `bytes` and returns how many it used. Bytes of an
  /// unfinished header are not used: give them again with more behind them.
  std::size_t feed(std::string_view bytes);

  bool done() const;  ///< the whole request, its body too, is read
  RequestFault fault() const { return fault_; }
  const RequestHead& head() const;

  /// Forgets the request read and waits for the next.
  void start();

 private:
  class Parser;
  HttpLimits limits_;
  std::unique_ptr<Parser> parser_;
  RequestFault fault_ = RequestFault::kNone;
  std::size_t header_used_ = 0;  ///< bytes of the header taken before it was whole
};

}  // namespace sb
