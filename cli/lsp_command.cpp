#include "cli/command.h"
#include "driver/lsp_session.h"

namespace sb {

Command lsp_command() {
  return {"lsp", "Speak the Language Server Protocol on standard input and output, for editors",
          [](Arguments&, Console console) {
            return [console] { return run_language_server(0, console.out, console.err, SB_VERSION); };
          }};
}

}  // namespace sb
