#pragma once
// How `check DIR` and `compile DIR` find the scenarios of a folder and
// print what they found.

#include <filesystem>
#include <functional>
#include <vector>

#include "cli/command.h"
#include "views/check_report.h"

namespace sb {

struct FolderScenario;

/// Finds the scenarios of `dir`, runs `work` on them and prints the folder
/// report (text or JSON) on `out`; descriptions without a partner are named
/// on `err`. Returns the exit status: the worst of the scenarios.
int run_folder(const std::filesystem::path& dir, const std::string& command, bool json, bool warnings_count,
               Console console,
               const std::function<std::vector<ScenarioReport>(const std::vector<FolderScenario>&)>& work);

/// The number of threads a folder runs on: `jobs` when given (1 or more), one per core otherwise.
unsigned folder_threads(int jobs);

}  // namespace sb
