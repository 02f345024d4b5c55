#include "preview/preview_session.h"

#include <memory>
#include <ostream>

#include "preview/preview_rebuilds.h"
#include "preview/preview_server.h"
#include "preview/preview_token.h"
#include "platform/exit_status.h"
#include "platform/file_watcher.h"
#include "platform/folder.h"
#include "platform/stop_signals.h"

namespace sb {
namespace {

using std::chrono::milliseconds;

/// Editors write a file in several steps; a build starts once the folder has
/// been quiet this long.
constexpr milliseconds kSettle(15);
/// How long one wait for a save lasts before it is simply renewed.
constexpr milliseconds kIdleWait(60000);

/// Waits for the next save and for the writes around it to end; false once stopped.
bool wait_for_save(FileWatcher& watcher, StopSignals& stop) {
  for (;;) {
    const FileWatcher::Wake wake = watcher.wait(kIdleWait, stop.handle());
    if (wake == FileWatcher::Wake::kInterrupted) return false;
    if (wake == FileWatcher::Wake::kChanged) break;
  }
  for (;;) {
    const FileWatcher::Wake wake = watcher.wait(kSettle, stop.handle());
    if (wake == FileWatcher::Wake::kInterrupted) return false;
    if (wake == FileWatcher::Wake::kTimeout) return true;
  }
}

/// The address to open: the page's, with the token that lets it in.
std::string page_address(const ListenAddress& address, const std::string& token) {
  return token.empty() ? address.url() : address.url() + "?token=" + token;
}

void announce(std::ostream& out, std::ostream& err, const PreviewOptions& o, const ListenAddress& address,
              const std::string& token, const FileWatcher& watcher) {
  // Alone on the first line, so that a script or a terminal can open it as it stands.
  out << page_address(address, token) << "\n";
  out.flush();
  if (!address.loopback()) {
    err << "warning: listening on " << o.host
        << ": anyone who can reach this machine can read the page and the descriptions it shows"
        << (token.empty() ? "" : " if they learn its address") << "\n";
  }
  if (token.empty()) {
    err << "warning: no token: every user of this machine can read the page and the files it shows\n";
  }
  out << "preview of " << o.request.line_file << " and " << o.request.train_file << " (Ctrl-C to stop)\n";
  if (watcher.mode() == FileWatcher::Mode::kPolling) out << "watching the two files by polling\n";
  out.flush();
}

}  // namespace

int run_preview(const PreviewOptions& o, std::ostream& out, std::ostream& err) {
  try {
    // Before any thread starts, so that every thread leaves the signals to the loop.
    StopSignals stop;
    FileWatcher watcher({o.request.line_file, o.request.train_file},
                        o.poll ? FileWatcher::Mode::kPolling : FileWatcher::Mode::kNotify);
    const DescriptionPair first_sources = read_descriptions(o.request);
    auto first = std::make_shared<const PreviewBuild>(build_preview(o.request, first_sources, 1));
    PreviewRebuilds rebuilds(o.request, first->hash, first->picture);
    PreviewServerOptions server_options;
    if (o.token) server_options.token = new_preview_token();
    PreviewServer server(first, server_options);
    announce(out, err, o, server.start(o.host, o.port), server_options.token, watcher);
    out << first->summary << std::endl;
    while (wait_for_save(watcher, stop)) {
      if (auto build = rebuilds.after_save([&] { server.publish_building(); })) {
        server.publish(build);
        out << build->summary << std::endl;
      }
    }
    stop.take();
    server.stop();
    out << "stopped" << std::endl;
    return kExitClean;
  } catch (const PlatformFailure& failure) {
    err << "scenario_builder preview: " << failure.what() << "\n";
    return kExitFatal;
  }
}

}  // namespace sb
