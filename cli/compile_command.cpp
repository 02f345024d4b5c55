#include <ostream>

#include "cli/command.h"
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

/// Fills in the name and number from the file names where they were not given.
int resolve_identity(CompileOptions& options, Console console) {
  CompileRequest& request = options.request;
  if (options.line_name) request.line_name = *options.line_name;
  if (options.train_number) request.train_number = *options.train_number;
  if (!options.line_name) {
    auto name = line_name_from_file(request.line_file);
    if (!name) return usage_error(console, "--line-name is required: the line file is not named NAME_linea.txt");
    request.line_name = *name;
  }
  if (!options.train_number) {
    auto number = train_number_from_file(request.train_file);
    if (!number) {
      return usage_error(console, "--train-number is required: the train file is not named NAME_NUMBER-.txt");
    }
    request.train_number = *number;
  }
  if (!is_safe_file_component(request.line_name)) {
    return usage_error(console, "line name '" + request.line_name +
                                    "' must be 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'");
  }
  if (!is_safe_file_component(request.train_number)) {
    return usage_error(console, "train number '" + request.train_number +
                                    "' must be 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'");
  }
  return kExitClean;
}

int run_compile(CompileOptions options, Console console) {
  if (int status = resolve_identity(options, console); status != kExitClean) return status;
  options.request.waiting = [&] { console.err << waiting_message(options.request.out_dir) << std::endl; };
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
