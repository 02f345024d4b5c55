#include <memory>

#include "cli/command.h"
#include "lsp/lsp_session.h"

namespace sb {

Command lsp_command() {
  return {"lsp", "Speak the Language Server Protocol on standard input and output, for editors",
          [](Arguments& args, Console console) {
            // Some clients name the transport they start a server with; this is the only one.
            auto stdio = std::make_shared<bool>(false);
            args.flag("--stdio", *stdio, "talk over standard input and output (the default and only transport)");
            return [console] { return run_language_server(0, console.out, console.err, SB_VERSION); };
          }};
}

}  // namespace sb
