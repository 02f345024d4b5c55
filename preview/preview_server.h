#pragma once
// The preview's web server: the page, /scenario.json of the latest build and
// an event stream that tells open pages when a build starts and ends. It
// serves nothing else, and nothing from disk. One thread serves every
// connection: an open event stream costs a socket, not a thread, and no
// client can hold the server (deadlines on every request and write, bounded
// requests, a bounded number of connections).

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "preview/http_request_reader.h"
#include "preview/preview_access.h"
#include "preview/preview_build.h"
#include "preview/preview_site.h"

namespace sb {

struct PreviewServerOptions {
  std::string token;  ///< asked of every request; empty: none
  HttpLimits limits;
  /// From the moment a request is awaited to the moment it is read whole;
  /// a slow client, or one that says nothing, is dropped after it.
  std::chrono::milliseconds request_deadline{5000};
  /// For one answer or event to be taken by the client.
  std::chrono::milliseconds write_deadline{10000};
  /// An idle event stream is sent a comment this often.
  std::chrono::milliseconds keep_alive{15000};
  /// Beyond this many open connections, new ones are closed at once.
  std::size_t max_connections = 1000;
  /// Passes a click on the page on to an editor (see PreviewSite); none: /show is not found.
  ShowLineRequest show_line;
};

class PreviewServer {
 public:
  /// Starts with `first` as the build it serves.
  explicit PreviewServer(std::shared_ptr<const PreviewBuild> first, PreviewServerOptions options = {});
  ~PreviewServer();  ///< stops
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  /// Binds `host`:`port` (0: a free port) and serves on a thread of its own.
  /// Throws PlatformFailure when the address cannot be taken.
  ListenAddress start(const std::string& host, int port);

  /// Tells the open pages that a build has started.
  void publish_building();
  /// Serves `build` from now on and tells the open pages.
  void publish(std::shared_ptr<const PreviewBuild> build);

  /// Closes every connection and stops serving at once; waits for the thread.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sb
