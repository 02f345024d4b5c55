/*
 * Registers the lsp subcommand, which hands the process's streams to run_language_server, with a
 * preview port when one is given.
 */
#include <memory>

#include "cli/command.h"
#include "lsp/lsp_session.h"

namespace sb {

Command lsp_command() {
  return {"lsp", "Speak the Language Server Protocol on standard input and output, for editors",
          [](Arguments& args, Console console) {
            // Some clients name the transport they start a server with; this is the only one.
            auto stdio = std::make_shared<bool>(false);
            // --stdio is accepted and has no effect: the returned closure does not capture it.
            args.flag("--stdio", *stdio, "talk over standard input and output (the default and only transport)");
            // -1 means no preview; a value given is range-checked only when the closure runs,
            // after parsing.
            auto port = std::make_shared<int>(-1);
            args.option("--preview-port", *port,
                        "also serve the preview page of the buffers as typed on this port (0: any free port)");
            return [console, port]() -> int {
              // 0 to 65535 turns the preview on, 0 asking for any free port; -1, the default,
              // leaves it off.
              if (*port < -1 || *port > 65535) return usage_error(console, "lsp", "--preview-port must be 0 to 65535");
              const std::optional<int> preview = *port >= 0 ? std::optional<int>(*port) : std::nullopt;
              return run_language_server(0, console.out, console.err, SB_VERSION, preview);
            };
          }};
}

}  // namespace sb
