#pragma once
// The language server on a pair of descriptors: messages in on one, answers
// and diagnostics out on the other, until the editor says "exit" or closes
// the input.

#include <iosfwd>
#include <optional>
#include <string>

namespace sb {

/// Serves the editor on `input_fd` and `out`; returns the exit status (0
/// after "shutdown" then "exit", 1 when the input ended without them or the
/// output failed). `log` gets one line per refused frame. With
/// `preview_port`, the page of the buffers as typed is served there.
int run_language_server(int input_fd, std::ostream& out, std::ostream& log, const std::string& version,
                        std::optional<int> preview_port = std::nullopt);

}  // namespace sb
