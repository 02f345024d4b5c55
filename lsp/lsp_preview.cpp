/*
 * Serves a browser page of the description pair the editor checked last, and sends clicks on that
 * page back to the editor as requests to show a line. start publishes a placeholder build and
 * listens with a fresh token. show then builds and publishes a page for each analysis whose texts
 * or file names differ from the last one. The caller of show and the server's click callback share
 * State, whose mutex guards the build counter, the last hash and the two paths shown last. Before
 * start, show does nothing.
 */
#include "lsp/lsp_preview.h"

#include <mutex>

#include "preview/preview_build.h"
#include "preview/preview_diagnostics.h"
#include "preview/preview_server.h"
#include "preview/preview_token.h"

namespace sb {

// The server's click callback holds a raw pointer to this State, so the server must stop before
// State is destroyed, as the destructor ensures.
struct EditorPreview::State {
  ShowLine show_line;
  std::unique_ptr<PreviewServer> server;
  mutable std::mutex mutex;  ///< guards the members below
  std::uint64_t number = 0;
  std::string last_hash;
  std::filesystem::path line_path;  ///< of the pair shown last
  std::filesystem::path train_path;

  /// A click on the page: "line" or "train" and a line number.
  bool show(std::string_view file, int line) {
    std::filesystem::path path;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      // The path is copied under the lock and show_line runs after the lock is released. A name
      // other than "line" or "train" gives an empty path, which is refused below.
      path = file == "line" ? line_path : file == "train" ? train_path : std::filesystem::path();
    }
    if (path.empty() || line < 1) return false;
    show_line(path, line);
    return true;
  }
};

EditorPreview::EditorPreview(ShowLine show_line) : state_(std::make_unique<State>()) {
  state_->show_line = std::move(show_line);
}

EditorPreview::~EditorPreview() {
  if (state_->server) state_->server->stop();
}

std::string EditorPreview::start(int port) {
  PreviewRequest waiting;
  waiting.line_file = "(no line description)";
  waiting.train_file = "(no train description)";
  waiting.follows_editor = true;
  auto first = std::make_shared<const PreviewBuild>(
      unreadable_preview(waiting, "no description is open in the editor yet", 0));
  PreviewServerOptions options;
  options.token = new_preview_token();
  options.show_line = [state = state_.get()](std::string_view file, int line) { return state->show(file, line); };
  state_->server = std::make_unique<PreviewServer>(first, options);
  const ListenAddress address = state_->server->start("127.0.0.1", port);
  return address.url() + "?token=" + options.token;
}

void EditorPreview::show(const DescriptionAnalysis& a) {
  if (!state_->server) return;
  PreviewRequest request;
  request.line_file = a.line_path.empty() ? a.line_name : a.line_path.string();
  request.train_file = a.train_path.empty() ? a.train_name : a.train_path.string();
  request.line_name = a.identity.line_name;
  request.train_number = a.identity.train_number;
  request.follows_editor = true;
  const DescriptionPair sources{request.line_file, request.train_file, a.line.bytes, a.train.bytes};
  // The newline between the names keeps "ab" + "c" apart from "a" + "bc". Because the names are
  // part of the hash, the same texts under another file name still rebuild.
  const std::string hash = sources_hash(sources) + request.line_file + "\n" + request.train_file;
  std::uint64_t number = 0;
  {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    // A duplicate returns before the counter moves, so builds() counts only the builds actually
    // published.
    if (hash == state_->last_hash) return;
    state_->last_hash = hash;
    number = ++state_->number;
    state_->line_path = a.line_path;
    state_->train_path = a.train_path;
  }
  // The building notice goes out before build_preview, which may be slow, and both calls run
  // outside the lock.
  state_->server->publish_building();
  state_->server->publish(std::make_shared<const PreviewBuild>(build_preview(request, sources, number)));
}

std::uint64_t EditorPreview::builds() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->number;
}

}  // namespace sb
