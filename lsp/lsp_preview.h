#pragma once
// The preview page of what an editor holds. A language server started with a
// preview port serves the page of the pair it checked last, built from the
// buffers as typed (saved or not), and a click on a line of the page asks the
// editor to show that line.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "lsp/lsp_analysis.h"

namespace sb {

class EditorPreview {
 public:
  /// Asked to show line `line` (1-based) of a description in the editor.
  using ShowLine = std::function<void(const std::filesystem::path& file, int line)>;

  explicit EditorPreview(ShowLine show_line);
  ~EditorPreview();  ///< stops serving
  EditorPreview(const EditorPreview&) = delete;
  EditorPreview& operator=(const EditorPreview&) = delete;

  /// Serves on 127.0.0.1:`port` (0: any free port) and returns the address to
  /// open, with its token. Throws PlatformFailure when the address is taken
  /// (or the program has no preview server).
  std::string start(int port);

  /// Builds the texts a check read and serves their picture; texts identical
  /// to the last shown build nothing.
  void show(const DescriptionAnalysis& analysis);

  /// The number of the last build served (0 before the first).
  std::uint64_t builds() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace sb
