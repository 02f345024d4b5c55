#pragma once
// The preview's web server: the page, /scenario.json of the latest build and
// an event stream that tells open pages when a build starts and ends. It
// serves nothing else, and nothing from disk.

#include <memory>
#include <string>

#include "driver/preview_access.h"
#include "driver/preview_build.h"

namespace sb {

class PreviewServer {
 public:
  /// Starts with `first` as the build it serves.
  explicit PreviewServer(std::shared_ptr<const PreviewBuild> first);
  ~PreviewServer();  ///< stops
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  /// Binds `host`:`port` (0: a free port) and serves on threads of its own.
  /// Throws PlatformFailure when the address cannot be taken.
  ListenAddress start(const std::string& host, int port);

  /// Tells the open pages that a build has started.
  void publish_building();
  /// Serves `build` from now on and tells the open pages.
  void publish(std::shared_ptr<const PreviewBuild> build);

  /// Ends the event streams and stops serving; waits for the threads.
  void stop();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sb
