// The preview command of a build made without the preview server (the
// Windows build, until its server library is part of it).
#include <ostream>

#include "driver/lsp_preview.h"
#include "driver/preview_session.h"
#include "platform/exit_status.h"
#include "platform/folder.h"

namespace sb {

int run_preview(const PreviewOptions&, std::ostream&, std::ostream& err) {
  err << "scenario_builder preview: this build of the program has no preview server\n";
  return kExitFatal;
}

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
