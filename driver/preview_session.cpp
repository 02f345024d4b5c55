#include "driver/preview_session.h"

#include <memory>
#include <ostream>

#include "driver/preview_server.h"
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

/// Builds what the disk holds now, unless it is what was built last.
void rebuild(PreviewServer& server, const PreviewRequest& request, std::uint64_t& number, std::string& last_hash,
             std::ostream& out) {
  std::shared_ptr<const PreviewBuild> build;
  try {
    const DescriptionPair sources = read_descriptions(request);
    const std::string hash = sources_hash(sources);
    if (hash == last_hash) return;  // saved again unchanged: the page is up to date
    server.publish_building();
    last_hash = hash;
    build = std::make_shared<const PreviewBuild>(build_preview(request, sources, number + 1));
  } catch (const PlatformFailure& failure) {
    last_hash.clear();
    build = std::make_shared<const PreviewBuild>(unreadable_preview(request, failure.what(), number + 1));
  }
  ++number;
  server.publish(build);
  out << build->summary << std::endl;
}

/// Waits for the next save and for the writes around it to end; false once stopped.
bool wait_for_save(FileWatcher& watcher, StopSignals& stop) {
  for (;;) {
    const FileWatcher::Wake wake = watcher.wait(kIdleWait, stop.fd());
    if (wake == FileWatcher::Wake::kInterrupted) return false;
    if (wake == FileWatcher::Wake::kChanged) break;
  }
  for (;;) {
    const FileWatcher::Wake wake = watcher.wait(kSettle, stop.fd());
    if (wake == FileWatcher::Wake::kInterrupted) return false;
    if (wake == FileWatcher::Wake::kTimeout) return true;
  }
}

void announce(std::ostream& out, std::ostream& err, const PreviewOptions& o, const ListenAddress& address,
              const FileWatcher& watcher) {
  if (!address.loopback()) {
    err << "warning: listening on " << o.host
        << ": anyone who can reach this machine can read the page and the descriptions it shows\n";
  }
  out << "preview of " << o.request.line_file << " and " << o.request.train_file << " at " << address.url()
      << " (Ctrl-C to stop)\n";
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
    std::string last_hash = sources_hash(first_sources);
    std::uint64_t number = 1;
    auto first = std::make_shared<const PreviewBuild>(build_preview(o.request, first_sources, number));
    PreviewServer server(first);
    announce(out, err, o, server.start(o.host, o.port), watcher);
    out << first->summary << std::endl;
    while (wait_for_save(watcher, stop)) rebuild(server, o.request, number, last_hash, out);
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
