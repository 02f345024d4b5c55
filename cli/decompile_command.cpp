#include <ostream>

#include "cli/command.h"
#include "driver/decompile_scenario.h"
#include "platform/exit_status.h"
#include "platform/folder_lock.h"

namespace sb {
namespace {

struct DecompileOptions {
  DecompileRequest request;
  bool json = false;
};

int run_decompile(DecompileOptions options, Console console) {
  DecompileRequest& request = options.request;
  const std::string rule = "must be 1 to 64 letters, digits, '_', '-' or '.', not starting with '.'";
  if (!is_safe_file_component(request.identity.line_name)) {
    return usage_error(console, "decompile", "line name '" + request.identity.line_name + "' " + rule);
  }
  if (!is_safe_file_component(request.identity.train_number)) {
    return usage_error(console, "decompile", "train number '" + request.identity.train_number + "' " + rule);
  }
  request.waiting = [&] { console.err << waiting_message(request.out_dir) << std::endl; };
  const DecompileResult r = decompile_scenario(request);
  if (r.exit_status == kExitUsage) return usage_error(console, "decompile", r.usage_error);
  if (options.json) {
    console.out << decompile_report_json(r.report) << "\n";
  } else {
    print_decompile_report(console.out, console.err, r.report);
  }
  return r.exit_status;
}

}  // namespace

Command decompile_command() {
  return {"decompile", "Turn a scenario's three binary files back into its two descriptions",
          [](Arguments& args, Console console) {
            auto o = std::make_shared<DecompileOptions>();
            ScenarioIdentity& id = o->request.identity;
            args.required("LINE_NAME", id.line_name, "line name (reads LINE_NAME_linea.dat)");
            args.required("TRAIN_NUMBER", id.train_number,
                          "train number (reads LINE_NAME_TRAIN_NUMBER.sim and LINE_NAME_TRAIN_NUMBER.dat)");
            args.option("--dir", o->request.dir, "folder that holds the three files (default: .)");
            args.option("--out", o->request.out_dir, "folder for the two descriptions (default: .)");
            args.flag("--force", o->request.force, "replace descriptions that already exist there");
            args.flag("--json", o->json, "print one JSON object with the result");
            return [o, console] { return run_decompile(*o, console); };
          }};
}

}  // namespace sb
