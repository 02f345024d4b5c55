/*
 * Reads one HTTP request at a time from a connection's bytes, keeping only the method, target,
 * keep-alive and four headers, and throwing the body away as it arrives. RequestReader owns a
 * Beast basic_parser subclass and hands it bytes in feed(). While the header is incomplete, feed()
 * offers no more than the bytes left under header_bytes. It turns the parser's errors into a
 * RequestFault that stays set until start() replaces the parser. The caller feeds until done() or
 * fault(), reads head(), then calls start() before the next request.
 */
#include "preview/http_request_reader.h"

#include <algorithm>

#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/optional/optional.hpp>
#include <cctype>

namespace sb {

namespace http = boost::beast::http;
using boost::beast::error_code;
using boost::beast::string_view;

/// Beast's parser with handlers that keep four headers, count the lines and
/// drop the body as it comes.
class RequestReader::Parser : public http::basic_parser<true> {
 public:
  // eager(true) lets one put() go on from the finished header into the body in the same call;
  // feed() relies on this to read a header and its body from one buffer.
  explicit Parser(const HttpLimits& limits) : lines_left_(limits.header_lines) {
    header_limit(static_cast<std::uint32_t>(limits.header_bytes));
    body_limit(limits.body_bytes);
    eager(true);
  }

  RequestHead head;
  bool too_many_lines = false;
  bool host_twice = false;

 private:
  void on_request_impl(http::verb, string_view method, string_view target, int, error_code&) override {
    head.method = std::string(method);
    head.target = std::string(target);
  }
  void on_response_impl(int, string_view, int, error_code& ec) override { ec = http::error::bad_version; }
  // Every field line, kept or not, uses one of header_lines; the first line past the count sets
  // too_many_lines so feed() reports kHeaderTooLarge rather than kMalformed.
  void on_field_impl(http::field name, string_view, string_view value, error_code& ec) override {
    if (lines_left_ == 0) {
      too_many_lines = true;
      ec = http::error::header_limit;
      return;
    }
    --lines_left_;
    // Only these four fields are kept; any other field is counted against the line limit and
    // dropped.
    std::optional<std::string>* kept = name == http::field::host              ? &head.host
                                       : name == http::field::origin          ? &head.origin
                                       : name == http::field::cookie          ? &head.cookie
                                       : iequal(name_of(name), "sec-fetch-site") ? &head.fetch_site
                                                                                : nullptr;
    if (kept == nullptr) return;
    // A second line of any kept field stops the parse with bad_field, which feed() maps to
    // kMalformed; host_twice is set for all four fields, not only Host.
    if (kept->has_value()) {
      // Two Host lines could name two hosts; two of the others are refused alike.
      host_twice = true;
      ec = http::error::bad_field;
      return;
    }
    *kept = std::string(value);
  }
  void on_header_impl(error_code&) override { head.keep_alive = keep_alive(); }
  void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}
  // The body handlers report every byte as used and store none of it, so a body costs no memory
  // and is bounded only by body_limit.
  std::size_t on_body_impl(string_view body, error_code&) override { return body.size(); }
  void on_chunk_header_impl(std::uint64_t, string_view, error_code&) override {}
  std::size_t on_chunk_body_impl(std::uint64_t, string_view body, error_code&) override { return body.size(); }
  void on_finish_impl(error_code&) override {}

  static string_view name_of(http::field f) { return f == http::field::unknown ? string_view() : http::to_string(f); }
  // Only `a` is lowered: `b` must already be lower case.
  static bool iequal(string_view a, string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
    }
    return true;
  }

  std::size_t lines_left_;
};

RequestReader::RequestReader(HttpLimits limits) : limits_(limits) { start(); }
RequestReader::~RequestReader() = default;

// A new parser resets Beast's state, the line count, the head and both flags together; reusing the
// old parser would carry them into the next request.
void RequestReader::start() {
  parser_ = std::make_unique<Parser>(limits_);
  fault_ = RequestFault::kNone;
  header_used_ = 0;
}

std::size_t RequestReader::feed(std::string_view bytes) {
  // Returns 0 after a fault, once the request is complete, or for empty input, so the caller must
  // call start() before the next request can be read.
  if (fault_ != RequestFault::kNone || parser_->is_done() || bytes.empty()) return 0;
  // Beast bounds the request line and the header lines each on its own; the
  // header as a whole is bounded here, by never offering more of it.
  const bool in_header = !parser_->is_header_done();
  // Remaining header budget, for example 16384 - 16000 = 384: a 1000-byte read then offers only
  // 384 bytes while the header is incomplete.
  const std::size_t allowed = limits_.header_bytes - header_used_;
  const std::size_t offered = in_header ? std::min(bytes.size(), allowed) : bytes.size();
  error_code ec;
  const std::size_t used = parser_->put(boost::asio::const_buffer(bytes.data(), offered), ec);
  // Counts only bytes that Beast consumed before the header was complete, so the budget covers the
  // request line and header lines alike.
  if (in_header && !parser_->is_header_done()) header_used_ += used;
  // The whole remaining budget was offered and the header is still incomplete, so more bytes
  // cannot finish it: the need_more error becomes header_limit.
  if (ec == http::error::need_more && in_header && offered == allowed && !parser_->is_header_done()) {
    ec = http::error::header_limit;
  }
  if (ec == http::error::need_more) return used;
  // The body may follow in the bytes not offered with the header.
  if (!ec) return in_header && used < bytes.size() ? used + feed(bytes.substr(used)) : used;
  // Order matters: a line-count fault arrives as header_limit too, and any parser error other than
  // the two limits counts as a malformed request.
  if (ec == http::error::header_limit || parser_->too_many_lines) {
    fault_ = RequestFault::kHeaderTooLarge;
  } else if (ec == http::error::body_limit) {
    fault_ = RequestFault::kBodyTooLarge;
  } else {
    fault_ = RequestFault::kMalformed;
  }
  return used;
}

// A faulted request is never done, even if Beast reached its end.
bool RequestReader::done() const { return fault_ == RequestFault::kNone && parser_->is_done(); }

const RequestHead& RequestReader::head() const { return parser_->head; }

}  // namespace sb
