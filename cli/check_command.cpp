/*
 * The check subcommand declares its options into a shared CheckOptions. The runner it returns
 * validates them, then either checks every scenario of a folder in parallel, or reads one line and
 * train pair, refuses a swapped pair, checks it and prints a text or JSON report. The exit status
 * comes from the report's counts of errors and warnings, so --strict can turn warnings alone into
 * a recorded fault.
 */
#include <ostream>

#include "analysis/check_scenario.h"
#include "cli/command.h"
#include "cli/folder_run.h"
#include "cli/scenario_arguments.h"
#include "compiler/description_kind.h"
#include "driver/compile_scenario.h"
#include "driver/scenario_folder.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "text/terminal_text.h"
#include "views/check_report.h"

namespace sb {
namespace {

struct CheckOptions {
  ScenarioArguments scenario;
  bool json = false;
  int max = kDefaultMaxFaults;
  bool strict = false;
  bool verbose = false;
  int jobs = 0;  ///< 0: one per core
};

// Errors give kExitRecorded; warnings do so only under strict. For example, 0 errors and 2
// warnings give clean without --strict and recorded with it.
int status_of(const CheckReport& report, bool strict) {
  return report.errors > 0 || (strict && report.warnings > 0) ? kExitRecorded : kExitClean;
}

// A folder holds many scenarios, so one identity given by --line-name or --train-number is refused
// before anything is read.
int run_check_folder(const CheckOptions& o, Console console) {
  if (o.scenario.line_name || o.scenario.train_number) {
    return usage_error(console, "check", "--line-name and --train-number name one scenario, not a folder");
  }
  return run_folder(o.scenario.first, "check", o.json, o.strict, console,
                    [&](const auto& scenarios) { return check_folder(scenarios, o.max, folder_threads(o.jobs)); });
}

int run_check(const CheckOptions& o, Console console) {
  // These limits are checked before the folder branch, so both paths get them. A --jobs of 0
  // passes and means one thread per core.
  if (o.max < 1) return usage_error(console, "check", "--max must be 1 or more");
  if (o.jobs < 0) return usage_error(console, "check", "--jobs must be 1 or more");
  if (names_a_folder(o.scenario)) return run_check_folder(o, console);
  CheckRequest request;
  if (int status = resolve_identity(o.scenario, request.identity, "check", console); status != kExitClean) {
    return status;
  }
  request.line_file = o.scenario.first;
  request.train_file = o.scenario.second[0];
  request.max_faults = o.max;
  request.route_plan = false;  // only the report is shown
  // A file that cannot be read gives the fatal status with its message escaped, not a usage error.
  try {
    request.line_text = read_input(request.line_file);
    request.train_text = read_input(request.train_file);
  } catch (const PlatformFailure& failure) {
    console.err << escape_controls(failure.what()) << "\n";
    return kExitFatal;
  }
  if (auto swapped = swapped_descriptions(request.line_text, request.train_text, request.line_file,
                                          request.train_file)) {
    return usage_error(console, "check", *swapped);
  }
  const CheckResult result = check_scenario(request);
  console.out << (o.json ? check_report_json(result.report) + "\n"
                         : check_report_text(result.report, console.out_colour, o.verbose));
  return status_of(result.report, o.strict);
}

}  // namespace

Command check_command() {
  return {"check", "Report every fault and warning of a scenario, or of every scenario of a folder",
          [](Arguments& args, Console console) {
            // Held by a shared pointer because the parser fills these fields after setup returns,
            // and the runner reads them later still.
            auto o = std::make_shared<CheckOptions>();
            declare_scenario(args, o->scenario);
            args.flag("--json", o->json, "print one JSON object with the diagnostics");
            args.option("--max", o->max, "report at most N errors and N warnings (default: 100)");
            args.flag("--strict", o->strict, "count warnings as errors in the exit status");
            args.flag("-v,--verbose", o->verbose, "also say, for each fault, which lines were left out to find it");
            args.option("-j,--jobs", o->jobs, "scenarios of a folder checked at once (default: one per core)");
            return [o, console] { return run_check(*o, console); };
          }};
}

}  // namespace sb
