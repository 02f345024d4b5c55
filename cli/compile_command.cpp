/*
 * Registers the compile subcommand: the parser callback declares the options into a shared
 * CompileOptions and returns a closure that runs the build once parsing is done. run_compile
 * checks --jobs, then either sends a folder to run_compile_folder or resolves one scenario's
 * identity and calls compile_scenario. A folder is compiled through run_folder, and the builds
 * that withheld their files are listed after the folder table. A single build's result is printed
 * as JSON, a success message, a diagnostic, or a message with notes, and its exit status is
 * returned as compile_scenario gave it, except that a usage fault goes through usage_error.
 */
#include <ostream>

#include "cli/command.h"
#include "cli/folder_run.h"
#include "cli/scenario_arguments.h"
#include "driver/compile_scenario.h"
#include "driver/scenario_folder.h"
#include "platform/exit_status.h"
#include "platform/folder_lock.h"

namespace sb {
namespace {

struct CompileOptions {
  ScenarioArguments scenario;
  std::filesystem::path out_dir = ".";
  bool json = false;
  bool write_faulty = false;
  int jobs = 0;  ///< 0: one per core
};

int run_compile_folder(const CompileOptions& o, Console console) {
  // A folder holds several scenarios, so one line name or train number cannot pick among them;
  // this is refused before run_folder looks at the folder.
  if (o.scenario.line_name || o.scenario.train_number) {
    return usage_error(console, "compile", "--line-name and --train-number name one scenario, not a folder");
  }
  std::vector<std::string> withheld;
  // The false passed as warnings_count means warnings of the scenarios do not worsen the folder's
  // exit status.
  const int status = run_folder(o.scenario.first, "compile", o.json, false, console, [&](const auto& scenarios) {
    auto reports = compile_folder(scenarios, o.out_dir, folder_threads(o.jobs),
                                  [&] { console.err << waiting_message(o.out_dir) << std::endl; }, o.write_faulty);
    for (const ScenarioReport& s : reports) {
      // Collected while the work runs but printed only after run_folder has printed the table;
      // each line starts with the scenario's line name and train number, then its withheld text.
      if (!s.withheld.empty()) withheld.push_back(s.line_name + " " + s.train_number + ": " + s.withheld);
    }
    return reports;
  });
  // After the table, where the eye ends: which builds left the folder as it was.
  for (const std::string& line : withheld) console.err << line << "\n";
  return status;
}

int run_compile(const CompileOptions& o, Console console) {
  if (o.jobs < 0) return usage_error(console, "compile", "--jobs must be 1 or more");
  // Only when the arguments do not name a folder are the first positional and the first of the
  // second positionals taken as one scenario's pair below.
  if (names_a_folder(o.scenario)) return run_compile_folder(o, console);
  ScenarioIdentity identity;
  // Any status other than kExitClean from resolve_identity is returned as is, and nothing is
  // compiled.
  if (int status = resolve_identity(o.scenario, identity, "compile", console); status != kExitClean) return status;
  CompileRequest request{o.scenario.first, o.scenario.second[0], identity.line_name, identity.train_number, o.out_dir};
  // The lambda captures request by reference and reads out_dir when called, so it can only run
  // while request lives, which covers the compile_scenario call below.
  request.waiting = [&] { console.err << waiting_message(request.out_dir) << std::endl; };
  request.write_faulty = o.write_faulty;
  const CompileResult r = compile_scenario(request);
  // A usage fault is printed in the usage format only; none of the result, not even its warnings,
  // is shown.
  if (r.exit_status == kExitUsage) return usage_error(console, "compile", r.message);
  // Warnings never change the result; they go where a person sees them.
  for (const Diagnostic& w : r.warnings) console.err << format_diagnostic(w, console.err_colour);
  // Exactly one of four outputs follows: JSON on out whatever the status, the message on out for a
  // clean build, otherwise on err the diagnostic when there is one, else the plain message with
  // any notes.
  if (o.json) {
    console.out << compile_report_json(r) << "\n";
  } else if (r.exit_status == kExitClean) {
    console.out << r.message << "\n";
  } else if (r.diagnostic) {
    console.err << format_diagnostic(*r.diagnostic, console.err_colour);
  } else {
    console.err << r.message << "\n";
    // A stamp place taken: what lies there, and the fix.
    if (r.fatal_diagnostic) console.err << format_notes(*r.fatal_diagnostic, console.err_colour);
  }
  // Printed in every mode, --json included; it goes to err, so the JSON on out stays a single
  // object.
  if (!r.withheld.empty()) console.err << r.withheld << "\n";
  return r.exit_status;
}

}  // namespace

Command compile_command() {
  return {"compile", "Compile a line and a train description, or every scenario of a folder, into binary files",
          [](Arguments& args, Console console) {
            // Shared so the options the parser fills stay alive for the returned closure, which
            // runs after this lambda has returned.
            auto o = std::make_shared<CompileOptions>();
            declare_scenario(args, o->scenario);
            args.option("--out", o->out_dir, "folder for the binary files (default: .)");
            args.flag("--json", o->json, "print one JSON object with the result");
            args.flag("--write-faulty", o->write_faulty,
                      "write the files of a build with a fault too (by default such a build writes nothing)");
            args.option("-j,--jobs", o->jobs, "scenarios of a folder compiled at once (default: one per core)");
            return [o, console] { return run_compile(*o, console); };
          }};
}

}  // namespace sb
