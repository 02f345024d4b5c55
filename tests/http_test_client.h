#pragma once
// A client for the preview server's tests: raw bytes over a loopback socket,
// so that a test can send what no well-behaved client would (a request cut in
// pieces, headers without end, requests back to back). Every wait is bounded.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

namespace sb::test {

using namespace std::chrono_literals;

/// One answer as parsed from the bytes received: the header names in lower case.
struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;
  std::string body;
  bool has(const std::string& name) const { return headers.count(name) != 0; }
  std::string header(const std::string& name) const {
    const auto at = headers.find(name);
    return at == headers.end() ? std::string() : at->second;
  }
};

/// The answers held whole in `bytes`, in order; an answer without a length
/// (an event stream) takes the rest. `rest` receives the bytes left over.
/// The answers to HEAD requests, counted from 0 in `heads`, have no body.
inline std::vector<HttpReply> parse_replies(const std::string& bytes, std::string* rest = nullptr,
                                            const std::set<std::size_t>& heads = {}) {
  std::vector<HttpReply> replies;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = bytes.find("\r\n\r\n", at);
    if (end == std::string::npos) break;
    HttpReply r;
    const std::string head = bytes.substr(at, end - at);
    std::size_t line_end = head.find("\r\n");
    const std::string status_line = head.substr(0, line_end);
    if (status_line.rfind("HTTP/1.", 0) != 0 || status_line.size() < 12) break;
    r.status = std::stoi(status_line.substr(9, 3));
    while (line_end != std::string::npos && line_end < head.size()) {
      const std::size_t next = head.find("\r\n", line_end + 2);
      const std::string line = head.substr(line_end + 2, next == std::string::npos ? std::string::npos : next - line_end - 2);
      const std::size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        r.headers[name] = line.substr(colon + 1 + (line.size() > colon + 1 && line[colon + 1] == ' ' ? 1 : 0));
      }
      line_end = next;
    }
    const std::size_t body_at = end + 4;
    if (heads.count(replies.size()) != 0) {
      at = body_at;
    } else if (r.has("content-length")) {
      const std::size_t length = std::stoul(r.header("content-length"));
      if (bytes.size() - body_at < length) break;
      r.body = bytes.substr(body_at, length);
      at = body_at + length;
    } else {
      r.body = bytes.substr(body_at);
      at = bytes.size();
    }
    replies.push_back(std::move(r));
  }
  if (rest) *rest = bytes.substr(at);
  return replies;
}

class TestConnection {
 public:
  explicit TestConnection(int port) : socket_(io_) {
    boost::system::error_code ec;
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
    connected_ = !ec;
    closed_ = !connected_;
  }

  bool connected() const { return connected_; }

  /// Sends all of `bytes` within `within`; false when the server closed or did not take them.
  bool send(const std::string& bytes, std::chrono::milliseconds within = 10s) {
    if (closed_) return false;
    bool done = false, ok = false;
    boost::asio::async_write(socket_, boost::asio::buffer(bytes), [&](const boost::system::error_code& ec, std::size_t) {
      done = true;
      ok = !ec;
    });
    run_until(done, within);
    return ok;
  }

  /// Reads until `enough(received())`, the server closes, or `within` passes;
  /// true when `enough` came to hold.
  bool read_until(const std::function<bool(const std::string&)>& enough, std::chrono::milliseconds within = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!enough(received_)) {
      if (closed_) return false;
      bool done = false;
      socket_.async_read_some(boost::asio::buffer(buffer_), [&](const boost::system::error_code& ec, std::size_t n) {
        done = true;
        if (ec == boost::asio::error::operation_aborted) return;
        if (ec) closed_ = true;
        received_.append(buffer_.data(), n);
      });
      const auto left = deadline - std::chrono::steady_clock::now();
      if (!run_until(done, std::chrono::duration_cast<std::chrono::milliseconds>(left))) return false;
    }
    return true;
  }
  bool read_until_text(const std::string& text, std::chrono::milliseconds within = 10s) {
    return read_until([&](const std::string& r) { return r.find(text) != std::string::npos; }, within);
  }
  /// True when the server closed the connection within `within`.
  bool closed_within(std::chrono::milliseconds within) {
    read_until([](const std::string&) { return false; }, within);
    return closed_;
  }

  const std::string& received() const { return received_; }
  bool closed() const { return closed_; }

 private:
  /// Runs the handlers until `done`, at most `within`; cancels what is under way otherwise.
  bool run_until(bool& done, std::chrono::milliseconds within) {
    io_.restart();
    const auto deadline = std::chrono::steady_clock::now() + std::max(within, std::chrono::milliseconds(0));
    while (!done && std::chrono::steady_clock::now() < deadline) io_.run_one_until(deadline);
    if (done) return true;
    boost::system::error_code ignored;
    socket_.cancel(ignored);
    io_.restart();
    io_.run();
    return false;
  }

  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  std::array<char, 65536> buffer_{};
  std::string received_;
  bool connected_ = false;
  bool closed_ = false;
};

/// A GET (or another `method`) with `headers` ("Name: value\r\n" each), on a
/// connection of its own that the request asks to close; nothing when no
/// whole answer came within 10 s.
inline std::optional<HttpReply> http_request(int port, const std::string& method, const std::string& target,
                                             const std::string& headers, const std::string& body = "") {
  TestConnection c(port);
  if (!c.send(method + " " + target + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n" + body)) return {};
  c.closed_within(10s);
  const std::vector<HttpReply> replies = parse_replies(c.received());
  if (replies.empty()) return {};
  return replies.front();
}

}  // namespace sb::test
