#include <ostream>

#include "cli/command.h"
#include "driver/decompile_scenario.h"
#include "model/scenario_name.h"
#include "platform/exit_status.h"
#include "platform/folder_lock.h"
#include "text/terminal_text.h"

namespace sb {
namespace {

struct DecompileOptions {
  DecompileRequest request;
  bool json = false;
};

// Taken by value so the waiting callback can be set on this copy without touching the options the
// closure shares.
int run_decompile(DecompileOptions options, Console console) {
  DecompileRequest& request = options.request;
  for (const auto& [what, text] :
       {std::pair{"line name", request.identity.line_name}, std::pair{"train number", request.identity.train_number}}) {
    if (auto fault = scenario_name_fault(what, text)) return usage_error(console, "decompile", *fault);
  }
  request.waiting = [&] { console.err << escape_controls(waiting_message(request.out_dir)) << std::endl; };
  const DecompileResult r = decompile_scenario(request);
  // On a usage fault only the usage error is printed; the report is not shown.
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
