#pragma once
// `preview`: serves the page of two descriptions and builds them again each
// time one is saved, until Ctrl-C or a terminate signal.

#include <iosfwd>
#include <string>

#include "preview/preview_build.h"

namespace sb {

inline constexpr int kDefaultPreviewPort = 8750;

struct PreviewOptions {
  PreviewRequest request;
  std::string host = "127.0.0.1";
  int port = kDefaultPreviewPort;  ///< 0: any free port
  bool poll = false;               ///< watch by polling even where inotify works
  bool token = true;               ///< ask every request for the printed token
};

/// Runs until stopped. Prints the page's address on `out` first (with its
/// token, alone on its line), then one line per build; failures on `err`. Returns 0 once stopped by a signal, 1
/// when the descriptions cannot be read at the start or the address cannot
/// be taken.
int run_preview(const PreviewOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sb
