/*
 * Runs a folder command in fixed stages: find_scenarios lists the folder, lone descriptions are
 * noted on err, the caller's work turns the scenarios into reports, and the reports are printed
 * and reduced to one exit status. A PlatformFailure while listing or working ends the run with
 * kExitFatal and its message on err; a folder without scenarios is a usage error.
 */
#include "cli/folder_run.h"

#include <ostream>

#include "cli/scenario_arguments.h"
#include "driver/scenario_folder.h"
#include "platform/exit_status.h"
#include "platform/folder.h"

namespace sb {

// Zero or a negative jobs falls back to default_threads; run_compile refuses negatives before
// calling this.
unsigned folder_threads(int jobs) { return jobs > 0 ? static_cast<unsigned>(jobs) : default_threads(); }

int run_folder(const std::filesystem::path& dir, const std::string& command, bool json, bool warnings_count,
               Console console,
               const std::function<std::vector<ScenarioReport>(const std::vector<FolderScenario>&)>& work) {
  FolderContents contents;
  try {
    contents = find_scenarios(dir);
  } catch (const PlatformFailure& failure) {
    console.err << failure.what() << "\n";
    return kExitFatal;
  }
  // Lone descriptions are only noted; the scenarios that do pair still run.
  for (const std::string& name : contents.unpaired) {
    console.err << "note: " << (dir / name).string() << " has no partner description beside it\n";
  }
  if (contents.scenarios.empty()) {
    return usage_error(console, command,
                       "no scenario in '" + dir.string() + "': no NAME_linea.txt with a NAME_NUMBER-.txt beside it");
  }
  std::vector<ScenarioReport> reports;
  try {
    reports = work(contents.scenarios);
  } catch (const PlatformFailure& failure) {
    console.err << failure.what() << "\n";
    return kExitFatal;
  }
  // Text mode prints what folder_report_text returns as it is, JSON gets one newline added.
  console.out << (json ? folder_report_json(reports) + "\n" : folder_report_text(reports, console.out_colour));
  // warnings_count is passed on, so the caller decides whether warnings worsen the status; compile
  // passes false.
  return folder_exit_status(reports, warnings_count);
}

}  // namespace sb
