/*
 * Finds the scenarios of a folder by their file names, then checks or compiles them on a small
 * pool of threads, each scenario's report going into its own slot so the reports keep the
 * scenarios' order. find_scenarios pairs each line description with the train descriptions of the
 * same line name, and sets apart partnerless files and names that break the naming rule.
 * compile_folder holds the output folder's lock for the whole run, sends every write through one
 * SharedOutputFolder, and hands a shared LineRoutePlans only to lines with more than one train.
 * folder_exit_status folds the finished reports into a single status.
 */
#include "driver/scenario_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "analysis/check_scenario.h"
#include "driver/compile_scenario.h"
#include "driver/description_names.h"
#include "driver/line_route_plans.h"
#include "driver/shared_output_folder.h"
#include "model/scenario_name.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "platform/memory.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

/// Runs work(0) to work(count - 1) on up to `threads` threads.
void run_parallel(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& work) {
  keep_freed_memory();
  // Each thread, the caller included, takes the next index from this counter, so every index from
  // 0 to count - 1 runs exactly once and a slow scenario does not hold up the others.
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < count;) work(i);
  };
  // The caller is one of the workers, so only helpers - 1 threads are started: 8 threads over 3
  // scenarios start 2, a request for 0 threads counts as 1, and 0 scenarios start none.
  const std::size_t helpers = std::min<std::size_t>(std::max(threads, 1u), count);
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < helpers; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
}

// Only the file names and the identity are set; the report, time and failure start empty for
// check_one and compile_one to fill.
ScenarioReport report_of(const FolderScenario& s) {
  return {
      s.line_file.string(), s.train_file.string(), s.identity.line_name, s.identity.train_number, {}, 0.0, {}, {}, {}};
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Exceptions stop at this scenario, so one bad pair never ends the run; the time is taken after
// the try, so it is recorded on failure too.
ScenarioReport check_one(const FolderScenario& s, int max_faults) {
  ScenarioReport report = report_of(s);
  const auto start = std::chrono::steady_clock::now();
  try {
    CheckRequest request{
        s.identity, read_input(report.line_file), read_input(report.train_file), report.line_file, report.train_file,
        max_faults};
    request.route_plan = false;  // only the report is kept
    report.report = check_scenario(request).report;
  } catch (const PlatformFailure& failure) {
    report.failure = failure.what();
  } catch (const std::exception& failure) {
    // Other exceptions carry no scenario name, so the line name and train number are put in front
    // of the message.
    report.failure = report.line_name + " " + report.train_number + ": " + failure.what();
  }
  report.milliseconds = since(start);
  return report;
}

ScenarioReport compile_one(const FolderScenario& s, const fs::path& out_dir, Folder& held_output,
                           LineRoutePlans* plans, bool write_faulty) {
  ScenarioReport report = report_of(s);
  const auto start = std::chrono::steady_clock::now();
  try {
    CompileRequest request{report.line_file, report.train_file, s.identity.line_name, s.identity.train_number, out_dir};
    request.held_output = &held_output;
    request.route_plans = plans;
    request.write_faulty = write_faulty;
    const CompileResult r = compile_scenario(request);
    report.written = r.written;
    report.withheld = r.withheld;
    report.report.diagnostics = r.warnings;
    report.report.warnings = static_cast<int>(r.warnings.size());
    // The diagnostic that stopped the build goes first, ahead of the warnings, and counts as the
    // single error; diagnostic wins when both are set.
    if (r.diagnostic || r.fatal_diagnostic) {
      report.report.diagnostics.insert(report.report.diagnostics.begin(),
                                       r.diagnostic ? *r.diagnostic : *r.fatal_diagnostic);
      report.report.errors = 1;
    } else if (r.exit_status != kExitClean) {
      report.failure = r.message;
    }
  } catch (const std::exception& failure) {
    report.failure = report.line_name + " " + report.train_number + ": " + failure.what();
  }
  report.milliseconds = since(start);
  return report;
}

}  // namespace

FolderContents find_scenarios(const fs::path& dir) {
  std::error_code error;
  // The error_code forms turn a listing error into a PlatformFailure that names the folder instead
  // of a filesystem exception.
  fs::directory_iterator it(dir, error);
  if (error) throw PlatformFailure("cannot read the folder '" + dir.string() + "': " + error.message());
  FolderContents found;
  std::set<std::string> lines;
  std::map<std::string, std::vector<std::string>> trains;  // line name -> train file names
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) throw PlatformFailure("cannot read the folder '" + dir.string() + "': " + error.message());
    // An entry whose type cannot be read gives false here and is passed over like a folder.
    if (!it->is_regular_file(error)) continue;
    const std::string name = it->path().filename().string();
    if (name.front() == '.') continue;  // hidden files: editor copies and the like
    // The same name rule as for one scenario: these names form output files.
    if (auto line = line_name_from_file(name)) {
      // A line description with a bad name is never put in lines, so its trains end up listed as
      // unpaired.
      if (auto fault = scenario_name_fault("line name", *line)) {
        found.skipped.emplace_back(name, *fault);
      } else {
        lines.insert(*line);
      }
    } else if (auto train = train_identity_from_file(name)) {
      auto fault = scenario_name_fault("line name", train->line_name);
      if (!fault) fault = scenario_name_fault("train number", train->train_number);
      if (fault) {
        found.skipped.emplace_back(name, *fault);
      } else {
        trains[train->line_name].push_back(name);
      }
    }
  }
  // std::set visits line names in sorted order; each line's train files are sorted by file name,
  // which fixes the order of the scenarios.
  for (const std::string& line : lines) {
    auto it_trains = trains.find(line);
    if (it_trains == trains.end()) {
      found.unpaired.push_back(line + "_linea.txt");
      continue;
    }
    std::sort(it_trains->second.begin(), it_trains->second.end());
    for (const std::string& train : it_trains->second) {
      found.scenarios.push_back({dir / (line + "_linea.txt"), dir / train, {line, *train_number_from_file(train)}});
    }
    // Erasing each matched line leaves only trains whose line has no description, so a folder
    // holding only a line 'a' and a train of line 'b' yields no scenario, the line file of 'a' as
    // unpaired, and the train file of 'b' as unpaired.
    trains.erase(it_trains);
  }
  for (const auto& [line, files] : trains) found.unpaired.insert(found.unpaired.end(), files.begin(), files.end());
  std::sort(found.unpaired.begin(), found.unpaired.end());
  std::sort(found.skipped.begin(), found.skipped.end());
  return found;
}

// hardware_concurrency gives 0 when the core count is unknown; the max turns that into 1.
unsigned default_threads() { return std::max(1u, std::thread::hardware_concurrency()); }

std::vector<ScenarioReport> check_folder(const std::vector<FolderScenario>& scenarios, int max_faults,
                                         unsigned threads) {
  // Sized up front, so each thread writes only its own element and needs no lock.
  std::vector<ScenarioReport> reports(scenarios.size());
  run_parallel(scenarios.size(), threads, [&](std::size_t i) { reports[i] = check_one(scenarios[i], max_faults); });
  return reports;
}

std::vector<ScenarioReport> compile_folder(const std::vector<FolderScenario>& scenarios, const fs::path& out_dir,
                                           unsigned threads, const std::function<void()>& waiting, bool write_faulty) {
  std::error_code error;
  // create_directories also succeeds when the folder already exists.
  fs::create_directories(out_dir, error);
  if (error) throw PlatformFailure("cannot create the folder '" + out_dir.string() + "': " + error.message());
  // The folder is held for the whole run: all trains of a line share its line
  // image, so another run writing between two of our sets would leave its line
  // image beside our profiles and tracks. Our own threads write in turn.
  DiskFolder out(out_dir);
  out.lock(waiting);
  SharedOutputFolder turns(out);
  // The trains of a line draw its plan once between them; the plan of a line
  // with one train is neither copied nor kept.
  LineRoutePlans plans;
  // Both tables are built before any thread starts, so the workers only read them: a line with
  // three trains gets the shared plans, a line with one gets nullptr.
  std::map<std::string, int> trains_of;
  for (const FolderScenario& s : scenarios) ++trains_of[s.identity.line_name];
  std::vector<LineRoutePlans*> plans_of;
  for (const FolderScenario& s : scenarios) plans_of.push_back(trains_of[s.identity.line_name] > 1 ? &plans : nullptr);
  std::vector<ScenarioReport> reports(scenarios.size());
  run_parallel(scenarios.size(), threads, [&](std::size_t i) {
    reports[i] = compile_one(scenarios[i], out_dir, turns, plans_of[i], write_faulty);
  });
  return reports;
}

// The first failure ends the scan as fatal; otherwise any error, or any warning when
// warnings_count is set, gives kExitRecorded: reports with one warning and no errors give
// kExitClean unless warnings_count.
int folder_exit_status(const std::vector<ScenarioReport>& reports, bool warnings_count) {
  int status = kExitClean;
  for (const ScenarioReport& r : reports) {
    if (r.failure) return kExitFatal;
    if (r.report.errors > 0 || (warnings_count && r.report.warnings > 0)) status = kExitRecorded;
  }
  return status;
}

}  // namespace sb
