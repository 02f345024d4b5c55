// The preview command of a build made without the preview server
// (SB_PREVIEW off).
#include <ostream>

#include "preview/preview_session.h"
#include "platform/exit_status.h"
#include "platform/folder.h"

namespace sb {

int run_preview(const PreviewOptions&, std::ostream&, std::ostream& err) {
  err << "scenario_builder preview: this build of the program has no preview server\n";
  return kExitFatal;
}

}  // namespace sb
