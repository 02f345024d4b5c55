/*
 * Declares the preview command and, when it runs, checks its options before handing them to
 * run_preview. Parsing fills a shared PreviewCommandOptions through the Arguments bindings, and
 * the returned closure later copies it into run_preview_command. That function resolves the line
 * name and train number into the request, validates port, host and output folder, and sets the
 * token flag. Each refusal goes through usage_error, except an unreadable description file, which
 * is fatal.
 */
#include <memory>
#include <ostream>

#include "cli/command.h"
#include "cli/scenario_arguments.h"
#include "cli/scenario_names.h"
#include "preview/preview_session.h"
#include "platform/exit_status.h"

namespace sb {
namespace {

struct PreviewCommandOptions {
  PreviewOptions preview;
  std::optional<std::string> line_name;
  std::optional<std::string> train_number;
  std::optional<std::string> out_dir;
  bool no_token = false;
};

int run_preview_command(PreviewCommandOptions o, Console console) {
  PreviewRequest& request = o.preview.request;
  const NamedPair given{request.line_file, request.train_file, o.line_name, o.train_number};
  // A naming error is reported only after the files are checked: a missing or unreadable file is
  // printed instead and ends with the fatal status.
  if (auto error = resolve_names(given, request.line_name, request.train_number)) {
    if (auto problem = unreadable_input({request.line_file, request.train_file})) {
      console.err << *problem << "\n";
      return kExitFatal;
    }
    return usage_error(console, "preview", *error);
  }
  // Port 0 is accepted, and the option's help gives it as any free port.
  if (o.preview.port < 0 || o.preview.port > 65535) return usage_error(console, "preview", "--port must be 0 to 65535");
  if (o.preview.host.empty()) return usage_error(console, "preview", "--host must name an address");
  // request.out_dir is changed only when --out was given, and an empty value is refused rather
  // than taken as no folder.
  if (o.out_dir) {
    if (o.out_dir->empty()) return usage_error(console, "preview", "--out must name a folder");
    request.out_dir = *o.out_dir;
  }
  o.preview.token = !o.no_token;
  return run_preview(o.preview, console.out, console.err);
}

}  // namespace

Command preview_command() {
  return {"preview", "Serve a page that shows the scenario and follows every save of its descriptions",
          [](Arguments& args, Console console) {
            // Held by a shared pointer because args keeps references into these fields, and the
            // closure below runs after this lambda has returned.
            auto o = std::make_shared<PreviewCommandOptions>();
            args.required("LINE_FILE", o->preview.request.line_file, "line description (NAME_linea.txt)");
            args.required("TRAIN_FILE", o->preview.request.train_file, "train description (NAME_NUMBER-.txt)");
            args.option("--line-name", o->line_name, "line name (default: from LINE_FILE)");
            args.option("--train-number", o->train_number, "train number (default: from TRAIN_FILE)");
            args.option("--port", o->preview.port, "port to serve on (default: 8750; 0: any free port)");
            args.option("--host", o->preview.host,
                        "address to listen on (default: 127.0.0.1; any other is reachable by others)");
            args.option("--out", o->out_dir, "also write the three binary files here after each clean build");
            args.flag("--poll", o->preview.poll, "watch the files by polling instead of inotify");
            args.flag("--no-token", o->no_token,
                      "serve without the secret token (any local user can then read the page)");
            return [o, console] { return run_preview_command(*o, console); };
          }};
}

}  // namespace sb
