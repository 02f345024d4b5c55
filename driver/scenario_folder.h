#pragma once
// A folder of scenarios: every NAME_linea.txt with every NAME_NUMBER-.txt
// beside it, checked or compiled in parallel, reported in a fixed order.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/scenario_identity.h"
#include "views/check_report.h"

namespace sb {

struct FolderScenario {
  std::filesystem::path line_file;
  std::filesystem::path train_file;
  ScenarioIdentity identity;
};

struct FolderContents {
  std::vector<FolderScenario> scenarios;  ///< by line name, then train number
  std::vector<std::string> unpaired;      ///< descriptions without a partner, by name
};

/// The scenarios of a folder (not its subfolders). A PlatformFailure names
/// the folder when it cannot be listed.
FolderContents find_scenarios(const std::filesystem::path& dir);

/// The number of threads to use: one per core.
unsigned default_threads();

/// Checks every scenario on up to `threads` threads; the reports keep the
/// order of the scenarios.
std::vector<ScenarioReport> check_folder(const std::vector<FolderScenario>& scenarios, int max_faults,
                                         unsigned threads);

/// Compiles every scenario into `out_dir` on up to `threads` threads; each
/// set of files is written under the folder's lock (`waiting` is called once
/// when another run holds it at the start). A PlatformFailure names the
/// folder when it cannot be made. A scenario whose build records a fault
/// writes nothing unless `write_faulty`.
std::vector<ScenarioReport> compile_folder(const std::vector<FolderScenario>& scenarios,
                                           const std::filesystem::path& out_dir, unsigned threads,
                                           const std::function<void()>& waiting = {}, bool write_faulty = false);

/// The exit status of a folder: the worst of its scenarios (a failure is
/// worse than a recorded fault, which is worse than a clean build).
int folder_exit_status(const std::vector<ScenarioReport>& reports, bool warnings_count);

}  // namespace sb
