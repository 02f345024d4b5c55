#include "driver/preview_server.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <httplib.h>

#include "driver/preview_assets.h"
#include "platform/folder.h"

namespace sb {
namespace {

/// Open event streams each hold a thread; a few pages and the requests of each.
constexpr std::size_t kThreads = 16;
/// A comment this often keeps an idle stream open and finds closed ones.
constexpr auto kKeepAlive = std::chrono::seconds(15);

/// Sent with every answer: nothing here may be framed, sniffed, cached or
/// read by another origin, and the page loads nothing but its own files.
httplib::Headers safety_headers() {
  return {{"Content-Security-Policy",
           "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' data:; "
           "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
          {"X-Content-Type-Options", "nosniff"},
          {"X-Frame-Options", "DENY"},
          {"Cross-Origin-Resource-Policy", "same-origin"},
          {"Cross-Origin-Opener-Policy", "same-origin"},
          {"Referrer-Policy", "no-referrer"},
          {"Cache-Control", "no-store"}};
}

std::optional<std::string> header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

std::string build_event(const PreviewBuild& b) {
  return "event: build\ndata: {\"build\":" + std::to_string(b.number) + ",\"hash\":\"" + b.hash + "\",\"built_at\":\"" +
         b.built_at + "\"}\n\n";
}

}  // namespace

struct PreviewServer::State {
  httplib::Server http;
  std::thread thread;
  std::atomic<bool> listening_ended{false};
  ListenAddress address;

  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<const PreviewBuild> build;
  std::uint64_t events = 0;  ///< counts every change a stream must pass on
  bool building = false;
  bool stopping = false;

  std::shared_ptr<const PreviewBuild> current() {
    std::lock_guard lock(mutex);
    return build;
  }
  void routes();
  void serve_events(httplib::Response& res);
};

void PreviewServer::State::routes() {
  http.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
  http.set_default_headers(safety_headers());
  http.set_keep_alive_timeout(2);
  // The library's default also sets SO_REUSEPORT, which would let a second
  // server share the port silently; a port in use must be an error.
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> origin = header(req, "Origin");
    const std::optional<std::string> site = header(req, "Sec-Fetch-Site");
    if (request_allowed(address, req.get_header_value("Host"), origin, site)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.status = 403;
    res.set_content("refused: this server answers only its own page at " + address.url() + "\n", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  for (const PreviewAsset& asset : preview_assets()) {
    http.Get(std::string(asset.path), [&asset](const httplib::Request&, httplib::Response& res) {
      res.set_content(asset.bytes.data(), asset.bytes.size(), std::string(asset.content_type).c_str());
    });
  }
  http.Get("/scenario.json", [this](const httplib::Request&, httplib::Response& res) {
    // A provider of known length is sent as it is: compressing megabytes for
    // the loopback would cost more than it saves.
    std::shared_ptr<const PreviewBuild> b = current();
    res.set_content_provider(b->json.size(), "application/json",
                             [b](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(b->json.data() + offset, std::min(length, b->json.size() - offset));
                             });
  });
  http.Get("/events", [this](const httplib::Request&, httplib::Response& res) { serve_events(res); });
  const auto not_allowed = [](const httplib::Request&, httplib::Response& res) {
    res.status = 405;
    res.set_header("Allow", "GET, HEAD");
    res.set_content("only GET and HEAD\n", "text/plain");
  };
  http.Post(".*", not_allowed);
  http.Put(".*", not_allowed);
  http.Patch(".*", not_allowed);
  http.Delete(".*", not_allowed);
  http.Options(".*", not_allowed);
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) res.set_content(std::to_string(res.status) + "\n", "text/plain");
  });
}

void PreviewServer::State::serve_events(httplib::Response& res) {
  res.set_header("X-Accel-Buffering", "no");
  auto seen = std::make_shared<std::optional<std::uint64_t>>();
  res.set_chunked_content_provider("text/event-stream", [this, seen](std::size_t, httplib::DataSink& sink) {
    std::unique_lock lock(mutex);
    if (*seen) changed.wait_for(lock, kKeepAlive, [&] { return stopping || events != **seen; });
    if (stopping) return false;
    std::string text;
    if (*seen && events == **seen) {
      text = ": still here\n\n";
    } else {
      // A stream that missed several changes needs only the latest state.
      text = "retry: 1000\n" + std::string(building ? "event: building\ndata: {}\n\n" : "") + build_event(*build);
      *seen = events;
    }
    lock.unlock();
    return sink.write(text.data(), text.size());
  });
}

PreviewServer::PreviewServer(std::shared_ptr<const PreviewBuild> first) : state_(std::make_unique<State>()) {
  state_->build = std::move(first);
  state_->routes();
}

PreviewServer::~PreviewServer() { stop(); }

ListenAddress PreviewServer::start(const std::string& host, int port) {
  State& s = *state_;
  errno = 0;
  const int bound = port == 0 ? s.http.bind_to_any_port(host) : (s.http.bind_to_port(host, port) ? port : -1);
  if (bound < 0) {
    throw PlatformFailure("cannot listen on " + host + " port " + std::to_string(port) + ": " +
                          (errno != 0 ? std::strerror(errno) : "refused"));
  }
  s.address = {host, bound};
  s.thread = std::thread([&s] {
    s.http.listen_after_bind();
    s.listening_ended = true;
  });
  // stop() can only end a server that has begun to listen.
  while (!s.http.is_running() && !s.listening_ended) std::this_thread::yield();
  return s.address;
}

void PreviewServer::publish_building() {
  {
    std::lock_guard lock(state_->mutex);
    state_->building = true;
    ++state_->events;
  }
  state_->changed.notify_all();
}

void PreviewServer::publish(std::shared_ptr<const PreviewBuild> build) {
  {
    std::lock_guard lock(state_->mutex);
    state_->build = std::move(build);
    state_->building = false;
    ++state_->events;
  }
  state_->changed.notify_all();
}

void PreviewServer::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->changed.notify_all();
  state_->http.stop();
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace sb
