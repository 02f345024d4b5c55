/*
 * Registers the diff subcommand, whose exit status is 0 for same, 1 for different and 2 for
 * trouble; kExitUsage is passed as the Command's last field. run_diff checks any line name and
 * train number given, calls diff_scenarios on sides A and B, and prints the differences as JSON or
 * as text. In text mode each side that compiled with a fault first gets a note on err.
 */
#include <ostream>

#include "cli/command.h"
#include "driver/diff_scenarios.h"
#include "model/scenario_name.h"
#include "platform/exit_status.h"

namespace sb {
namespace {

struct DiffOptions {
  DiffRequest request;
  bool json = false;
};

// Nothing is printed for a side without a fault; run_diff calls this for A before B.
void note_fault(Console console, const char* side, const ComparedScenario& s) {
  if (s.fault) console.err << "note: " << side << " compiles with a fault, its files stop there: " << *s.fault << "\n";
}

int run_diff(const DiffOptions& o, Console console) {
  // Both options are optional, so pointers to them let the loop skip those not given and check the
  // rest with scenario_name_fault.
  for (const auto& [what, given] :
       {std::pair{"line name", &o.request.line_name}, std::pair{"train number", &o.request.train_number}}) {
    if (!*given) continue;
    if (auto fault = scenario_name_fault(what, **given)) return usage_error(console, "diff", *fault);
  }
  const DiffResult r = diff_scenarios(o.request);
  // A non-empty error means the two sides could not be compared: it is reported as a usage error
  // and no differences are printed.
  if (!r.error.empty()) return usage_error(console, "diff", r.error);
  if (o.json) {
    // In JSON mode the fault notes are not printed; both sides are passed to differences_json
    // along with the differences.
    console.out << differences_json(r.differences, r.a, r.b) << "\n";
  } else {
    note_fault(console, "A", r.a);
    note_fault(console, "B", r.b);
    print_differences(console.out, r.differences);
  }
  // The status comes from diff_scenarios itself, so same, different and trouble reach the shell as
  // it set them.
  return r.exit_status;
}

}  // namespace

Command diff_command() {
  return {"diff", "Compare two scenarios element by element (exit 0 same, 1 different, 2 trouble)",
          [](Arguments& args, Console console) {
            auto o = std::make_shared<DiffOptions>();
            args.required("A", o->request.a, "a folder with a scenario's three files, or LINE_FILE,TRAIN_FILE");
            args.required("B", o->request.b, "the same for the scenario to compare it with");
            args.option("--line-name", o->request.line_name,
                        "line name, where a folder holds several scenarios or a line file's name does not tell it");
            args.option("--train-number", o->request.train_number,
                        "train number, where a folder holds several scenarios or a train file's name does not tell it");
            args.flag("--json", o->json, "print one JSON object with the differences");
            return [o, console] { return run_diff(*o, console); };
          },
          kExitUsage};
}

}  // namespace sb
