/*
 * Serves the preview over HTTP on one thread that runs the io_context; Core holds everything that
 * thread touches. Each accepted socket becomes a Connection. It reads bytes into a PreviewExchange
 * and writes the answers PreviewSite builds, until it closes or turns into an event stream.
 * publish and publish_building post to that thread, which bumps served.changes so that every
 * stream sends the latest state. start must run before publishing reaches anyone, and stop closes
 * everything after the thread has joined.
 */
#include "preview/preview_server.h"

#include <array>
#include <thread>
#include <unordered_set>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include "preview/preview_exchange.h"
#include "preview/preview_site.h"
#include "platform/folder.h"

namespace sb {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

// Named rather than anonymous: the server's State derives from Core.
namespace preview_server_internal {

class Connection;

/// Everything below is touched on the server's thread only, once it runs:
/// builds are handed over by posting to it, so no lock is needed.
struct Core {
  explicit Core(PreviewServerOptions o) : options(std::move(o)) {}

  PreviewServerOptions options;
  asio::io_context io;
  // Keeps io.run() from returning while nothing is pending, so only io.stop() ends the thread.
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  tcp::acceptor acceptor{io};
  asio::steady_timer keep_alive{io};
  std::thread thread;
  std::unique_ptr<PreviewSite> site;
  // Read by every answer and event; changed only by handlers posted from publish and
  // publish_building.
  PreviewState served;
  // The set holds each connection's owning pointer. Pending handlers hold further copies through
  // shared_from_this, so a connection lives while it is in the set or has an operation under way.
  std::unordered_set<std::shared_ptr<Connection>> connections;

  void accept();
  void tick();
  void changed();
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Core& server, tcp::socket socket)
      : server_(server), socket_(std::move(socket)), deadline_(socket_.get_executor()),
        exchange_(server.options.limits) {}

  void start() {
    // Armed before the first read, so a client that never sends anything is closed after
    // request_deadline.
    arm(server_.options.request_deadline);
    answer_next();
  }

  /// Sends an event stream what it has not been told, unless a write is under way.
  void pass_on_changes() {
    // While a write is under way, its completion calls this again, so no change is lost. For
    // example, if changes goes from 3 to 5 during a write, one event carrying only the latest
    // state follows it.
    if (!streaming_ || writing_ || told_ == server_.served.changes) return;
    told_ = server_.served.changes;
    send_event(PreviewSite::events_of(server_.served));
  }

  void keep_alive() {
    if (streaming_ && !writing_) send_event(PreviewSite::keep_alive_comment());
  }

  void close() {
    // close can be reached from the deadline, from a failed read or write, and from stop; each
    // call after the first returns here.
    if (closed_) return;
    closed_ = true;
    error_code ignored;
    // Closing the socket makes pending reads and writes finish with errors; their handlers call
    // close again and return at the guard.
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    deadline_.cancel();
    // shared_from_this() makes a temporary owner, so the object survives its own removal from the
    // set until this call returns.
    server_.connections.erase(shared_from_this());
  }

 private:
  /// Closes the connection unless disarmed or armed again before `after`.
  void arm(std::chrono::milliseconds after) {
    // Resetting the expiry aborts the earlier wait, whose handler then sees an error and does
    // nothing. Only the latest arm can close.
    deadline_.expires_after(after);
    deadline_.async_wait([self = shared_from_this()](const error_code& ec) {
      if (!ec) self->close();
    });
  }

  void answer_next() {
    // Answers the exchange already holds are written before anything more is read. The socket is
    // read only when there is no answer and the exchange has not ended.
    std::optional<HttpAnswer> answer = exchange_.next(*server_.site, server_.served);
    if (answer) return write(std::make_shared<HttpAnswer>(std::move(*answer)));
    if (exchange_.ended()) return close();
    socket_.async_read_some(asio::buffer(input_), [self = shared_from_this()](const error_code& ec, std::size_t n) {
      if (ec) return self->close();
      self->exchange_.receive(std::string_view(self->input_.data(), n));
      self->answer_next();
    });
  }

  void write(std::shared_ptr<HttpAnswer> answer) {
    arm(server_.options.write_deadline);
    // An empty view means the body is the answer's own string.
    const std::string_view body = answer->body.empty() ? std::string_view(answer->own_body) : answer->body;
    const std::array<asio::const_buffer, 2> buffers{asio::buffer(answer->head), asio::buffer(body.data(), body.size())};
    // The handler captures the answer, so head and body (and any build kept by keep) stay alive
    // until the write completes.
    asio::async_write(socket_, buffers, [self = shared_from_this(), answer](const error_code& ec, std::size_t) {
      if (ec) return self->close();
      if (answer->event_stream) return self->become_stream();
      if (answer->close) return self->close();
      // A connection kept alive gets a fresh request deadline while it waits for the next request.
      self->arm(self->server_.options.request_deadline);
      self->answer_next();
    });
  }

  /// From now on the connection only carries events; what the client sends
  /// is read and dropped, so that its leaving is noticed at once.
  void become_stream() {
    streaming_ = true;
    // A stream may stay open indefinitely; from here on only its writes are timed.
    deadline_.cancel();
    // Set before the first event, so the state that event carries counts as already told.
    told_ = server_.served.changes;
    send_event(PreviewSite::events_of(server_.served));
    // One read stays pending, so a client that leaves produces an error and close at once.
    drain();
  }

  void drain() {
    socket_.async_read_some(asio::buffer(input_), [self = shared_from_this()](const error_code& ec, std::size_t) {
      if (ec) return self->close();
      self->drain();
    });
  }

  void send_event(std::string text) {
    // Stops pass_on_changes and keep_alive from starting a second write on the socket while this
    // one runs.
    writing_ = true;
    arm(server_.options.write_deadline);
    auto bytes = std::make_shared<std::string>(std::move(text));
    asio::async_write(socket_, asio::buffer(*bytes), [self = shared_from_this(), bytes](const error_code& ec, std::size_t) {
      self->writing_ = false;
      // A close during the write (the deadline, or stop) makes this a no-op.
      if (ec || self->closed_) return self->close();
      // After a successful write the deadline is disarmed; changes that came in meanwhile are then
      // sent.
      self->deadline_.cancel();
      self->pass_on_changes();
    });
  }

  Core& server_;
  tcp::socket socket_;
  asio::steady_timer deadline_;
  PreviewExchange exchange_;
  std::array<char, 4096> input_{};
  bool closed_ = false;
  bool streaming_ = false;
  bool writing_ = false;
  // The value of served.changes last sent to this stream.
  std::uint64_t told_ = 0;
};

tcp::endpoint endpoint_of(asio::io_context& io, const std::string& host, int port) {
  error_code ec;
  const asio::ip::address literal = asio::ip::make_address(host, ec);
  if (!ec) return {literal, static_cast<unsigned short>(port)};
  tcp::resolver resolver(io);
  const auto found = resolver.resolve(host, std::to_string(port), ec);
  if (ec || found.empty()) {
    throw PlatformFailure("cannot listen on " + host + " port " + std::to_string(port) + ": " +
                          (ec ? ec.message() : "no such host"));
  }
  return found.begin()->endpoint();
}

void Core::accept() {
  acceptor.async_accept([this](const error_code& ec, tcp::socket socket) {
    // An aborted wait or a closed acceptor means the server is stopping, so no new accept is
    // started.
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    // At max_connections the accepted socket is dropped at the end of this handler, which closes
    // it.
    if (!ec && connections.size() < options.max_connections) {
      auto c = std::make_shared<Connection>(*this, std::move(socket));
      connections.insert(c);
      c->start();
    }
    // A refused or failed connection (or one too many) is simply let go.
    accept();
  });
}

void Core::tick() {
  keep_alive.expires_after(options.keep_alive);
  keep_alive.async_wait([this](const error_code& ec) {
    if (ec) return;
    // Iterates over a copy, so a connection that erases itself from the set cannot invalidate the
    // loop.
    const std::vector<std::shared_ptr<Connection>> open(connections.begin(), connections.end());
    for (const auto& c : open) c->keep_alive();
    tick();
  });
}

void Core::changed() {
  // Raising the counter makes it differ from every stream's told_, so each stream sends again.
  ++served.changes;
  const std::vector<std::shared_ptr<Connection>> open(connections.begin(), connections.end());
  for (const auto& c : open) c->pass_on_changes();
}

}  // namespace preview_server_internal
using namespace preview_server_internal;

struct PreviewServer::State : Core {
  using Core::Core;
};

PreviewServer::PreviewServer(std::shared_ptr<const PreviewBuild> first, PreviewServerOptions options)
    : state_(std::make_unique<State>(std::move(options))) {
  // The build must not be null: /scenario.json and events_of both dereference it.
  state_->served.build = std::move(first);
}

PreviewServer::~PreviewServer() { stop(); }

ListenAddress PreviewServer::start(const std::string& host, int port) {
  State& s = *state_;
  const tcp::endpoint endpoint = endpoint_of(s.io, host, port);
  error_code ec;
  s.acceptor.open(endpoint.protocol(), ec);
#if !defined(_WIN32)
  // Lets a restarted preview take its port while old connections linger; on
  // Windows the same option would let two servers share a port silently.
  if (!ec) s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  // Each step runs only while ec is clear, so ec reports the first failure.
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error_code ignored;
    // The acceptor is closed before throwing so that no socket is left open.
    s.acceptor.close(ignored);
    throw PlatformFailure("cannot listen on " + host + " port " + std::to_string(port) + ": " + ec.message());
  }
  // The bound port is read back, so a request for port 0 reports the port the system chose.
  const ListenAddress address{host, s.acceptor.local_endpoint().port()};
  // The site is created before the first accept, since every connection dereferences it.
  s.site = std::make_unique<PreviewSite>(address, s.options.token, s.options.show_line);
  s.accept();
  s.tick();
  // Captures State by reference; the destructor calls stop, which joins this thread before State
  // is freed.
  s.thread = std::thread([&s] { s.io.run(); });
  return address;
}

void PreviewServer::publish_building() {
  // Handlers posted before start wait in the queue until the thread runs them.
  asio::post(state_->io, [&s = *state_] {
    s.served.building = true;
    s.changed();
  });
}

void PreviewServer::publish(std::shared_ptr<const PreviewBuild> build) {
  asio::post(state_->io, [&s = *state_, build = std::move(build)]() mutable {
    s.served.build = std::move(build);
    s.served.building = false;
    s.changed();
  });
}

void PreviewServer::stop() {
  State& s = *state_;
  // Pending handlers are dropped rather than run, so the join returns promptly.
  s.io.stop();
  if (s.thread.joinable()) s.thread.join();
  // The thread has ended: what it owned may be closed from here.
  error_code ignored;
  s.acceptor.close(ignored);
  // Iterates over a copy because close erases each connection from the set.
  const std::vector<std::shared_ptr<Connection>> open(s.connections.begin(), s.connections.end());
  for (const auto& c : open) c->close();
}

}  // namespace sb
