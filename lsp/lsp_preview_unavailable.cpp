// The page of the editor's buffers in a build made without the preview
// server: the language server says so when asked for it.
#include "lsp/lsp_preview.h"
#include "platform/folder.h"

namespace sb {

// The language server of such a build says so when asked for the page.
struct EditorPreview::State {};

EditorPreview::EditorPreview(ShowLine) : state_(std::make_unique<State>()) {}
EditorPreview::~EditorPreview() = default;

std::string EditorPreview::start(int) {
  throw PlatformFailure("this build of the program has no preview server");
}

void EditorPreview::show(const DescriptionAnalysis&) {}

std::uint64_t EditorPreview::builds() const { return 0; }

}  // namespace sb
