#pragma once
// The authors' build: their own two descriptions, read from disk and compiled
// in memory, into the three binary files.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/model.h"
#include "views/diagnostic.h"

namespace sb {

class Folder;
class LineRoutePlans;

struct CompileRequest {
  std::string line_file;
  std::string train_file;
  std::string line_name;     ///< empty: taken from the line file's name
  std::string train_number;  ///< empty: taken from the train file's name
  std::filesystem::path out_dir = ".";
  /// Called once when another run holds the output folder and this one waits for it.
  std::function<void()> waiting = {};
  /// The output folder when the caller already holds its lock (a folder run
  /// holds it for all its scenarios): the build writes there and takes no lock
  /// of its own. Null: the build opens `out_dir` and holds its lock throughout.
  Folder* held_output = nullptr;
  /// True: a build with a recorded fault writes its files all the same (what
  /// the simulator would read of it). False: it writes nothing, so that a
  /// faulty build never replaces the files of a good one.
  bool write_faulty = false;
  /// Content that would not reach the simulator (a line passed over, an
  /// object a station replaces) is a fault: nothing is written, status 3.
  bool strict = false;
  /// Route plans drawn earlier in the run (a folder of many trains): a line
  /// text seen before is not drawn again. Null: every build draws its own.
  LineRoutePlans* route_plans = nullptr;
};

/// The largest description the build reads (a generous bound: the longest
/// line described metre by metre takes some 30 MB).
inline constexpr std::size_t kLargestDescription = std::size_t{256} << 20;

struct CompileResult {
  int exit_status = 0;
  ScenarioModel model;
  std::optional<int> fatal;          ///< 1250 or 1251
  std::vector<std::string> outputs;  ///< binary files written, in writing order
  std::string message;               ///< one line: the summary, the diagnostic's first line, or the failure
  std::optional<Diagnostic> diagnostic;
  std::optional<Diagnostic> fatal_diagnostic;  ///< what lay in the place of a stamp
  std::vector<Diagnostic> warnings;            ///< never change the result
  /// Whether the binary files were written (a faulty build without
  /// write_faulty, a failure or a build without a track writes none).
  bool written = false;
  /// One line, when a faulty build was held back: that nothing was written
  /// and what the output folder holds instead. Empty otherwise.
  std::string withheld;
};

/// The whole of a description read from disk (a regular file of bounded
/// size); throws PlatformFailure naming the file and the reason.
std::string read_input(const std::string& path);

/// Why the request would write one of its own inputs (an output that is the
/// same file as a description), or nothing when it would not.
std::optional<std::string> output_over_input(const CompileRequest& request);

/// Compiles two descriptions read from disk; the originals are never touched.
/// The request's name and number must already be valid. An output that would
/// be one of the inputs is a usage error, found before anything is written.
/// The build holds the output folder's lock (DiskFolder::lock) while it runs,
/// so that runs into one folder take turns.
CompileResult compile_scenario(const CompileRequest& request);

/// The result as one JSON object on one line: error_code, error_position,
/// fatal, message, source {file, line}, outputs and written.
std::string compile_report_json(const CompileResult& result);

}  // namespace sb
