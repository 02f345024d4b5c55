#include <ostream>

#include "cli/command.h"
#include "cli/scenario_names.h"
#include "driver/compile_scenario.h"
#include "platform/exit_status.h"
#include "platform/folder_lock.h"

namespace sb {
namespace {

struct CompileOptions {
  CompileRequest request;
  std::optional<std::string> line_name;  ///< as given; empty is refused, not defaulted
  std::optional<std::string> train_number;
  bool json = false;
};

int usage_error(Console console, const std::string& text) {
  console.err << "scenario_builder compile: " << text << "\n";
  return kExitUsage;
}

int run_compile(CompileOptions options, Console console) {
  CompileRequest& request = options.request;
  const NamedPair given{request.line_file, request.train_file, options.line_name, options.train_number};
  if (auto error = resolve_names(given, request.line_name, request.train_number)) return usage_error(console, *error);
  request.waiting = [&] { console.err << waiting_message(request.out_dir) << std::endl; };
  const CompileResult r = compile_scenario(options.request);
  if (r.exit_status == kExitUsage) return usage_error(console, r.message);
  if (options.json) {
    console.out << compile_report_json(r) << "\n";
  } else if (r.exit_status == kExitClean) {
    console.out << r.message << "\n";
  } else {
    console.err << r.message << "\n";
  }
  return r.exit_status;
}

}  // namespace

Command compile_command() {
  return {"compile", "Compile a line and a train description into the three binary files",
          [](Arguments& args, Console console) {
            auto o = std::make_shared<CompileOptions>();
            args.required("LINE_FILE", o->request.line_file, "line description (NAME_linea.txt)");
            args.required("TRAIN_FILE", o->request.train_file, "train description (NAME_NUMBER-.txt)");
            args.option("--line-name", o->line_name, "line name (default: from LINE_FILE)");
            args.option("--train-number", o->train_number, "train number (default: from TRAIN_FILE)");
            args.option("--out", o->request.out_dir, "folder for the binary files (default: .)");
            args.flag("--json", o->json, "print one JSON object with the result");
            return [o, console] { return run_compile(*o, console); };
          }};
}

}  // namespace sb
