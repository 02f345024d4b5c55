/*
 * Loads each side of a comparison, either a folder holding a scenario's three binary files or
 * LINE_FILE,TRAIN_FILE compiled in memory, and compares the decoded files. A folder's identity
 * comes from scanning its file names, narrowed by any line name and train number given; a pair is
 * read, compiled into a MemoryFolder, and the files it produced are decoded. Failures of a side
 * are thrown and caught at the two entry points, which turn them into one line: diff_scenarios
 * then gives status 2, load_compared_scenario leaves info and files unset.
 */
#include "driver/diff_scenarios.h"

#include <filesystem>
#include <set>
#include <stdexcept>

#include "compiler/compile_step.h"
#include "driver/compile_scenario.h"
#include "driver/description_names.h"
#include "model/fatal_error.h"
#include "platform/folder.h"
#include "views/diagnostic.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

/// A side that cannot be compared; what() is one line.
class SideFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Side {
  ComparedScenario info;
  ScenarioFiles files;
};

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

/// Every identity whose three files `dir` holds.
std::vector<ScenarioIdentity> scenarios_in(const fs::path& dir) {
  // A sorted set, so identities come out in name order.
  std::set<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
    names.insert(entry.path().filename().string());
  }
  if (error) throw SideFailure("cannot read the folder '" + dir.string() + "': " + error.message());
  std::vector<ScenarioIdentity> found;
  const std::string line_suffix = "_linea.dat";
  for (const std::string& line_image : names) {
    if (!ends_with(line_image, line_suffix)) continue;
    const std::string line = line_image.substr(0, line_image.size() - line_suffix.size());
    for (const std::string& profile : names) {
      if (profile.rfind(line + "_", 0) != 0 || !ends_with(profile, ".sim")) continue;
      // The 5 is the underscore and '.sim': with line 'Roma', 'Roma_2041.sim' of 13 characters
      // gives substr(5, 4), number '2041'; 'Roma_.sim' gives an empty number and is skipped.
      const std::string number = profile.substr(line.size() + 1, profile.size() - line.size() - 5);
      const ScenarioIdentity id{line, number};
      // An identity is listed only when its line image, profile and track file are all in the
      // folder.
      if (!number.empty() && names.count(id.track_file())) found.push_back(id);
    }
  }
  return found;
}

std::string listed(const std::vector<ScenarioIdentity>& ids) {
  std::string text;
  for (const ScenarioIdentity& id : ids) text += (text.empty() ? "" : ", ") + id.line_name + " " + id.train_number;
  return text;
}

ScenarioIdentity identity_in(const fs::path& dir, const DiffRequest& request) {
  std::vector<ScenarioIdentity> ids;
  for (const ScenarioIdentity& id : scenarios_in(dir)) {
    if (request.line_name && id.line_name != *request.line_name) continue;
    if (request.train_number && id.train_number != *request.train_number) continue;
    ids.push_back(id);
  }
  if (ids.size() == 1) return ids.front();
  // With a line name or train number given, the message says that none matched that identity
  // rather than that the folder holds no scenario.
  if (ids.empty()) {
    throw SideFailure("'" + dir.string() + "' holds no scenario's three files (NAME_linea.dat, NAME_NUMBER.sim, " +
                      "NAME_NUMBER.dat)" + (request.line_name || request.train_number ? " of that identity" : ""));
  }
  throw SideFailure("'" + dir.string() + "' holds several scenarios (" + listed(ids) +
                    "): say which with --line-name and --train-number");
}

Side folder_side(const std::string& given, const DiffRequest& request) {
  const ScenarioIdentity id = identity_in(given, request);
  // Loaded before the side is put together: g++ 12 destroys the members of an
  // aggregate returned in braces twice when a later member's initialiser throws.
  Side side;
  side.files = load_scenario(given, id.line_name, id.train_number);
  side.info = {given, id.line_name, id.train_number, std::nullopt};
  return side;
}

/// LINE_FILE,TRAIN_FILE split at the comma where both files exist; with one
/// comma, there.
std::optional<std::pair<std::string, std::string>> split_pair(const std::string& given) {
  // The first comma from the left where both parts name existing paths wins, so a file name
  // holding a comma still splits right when it exists. If none does and there was just one comma,
  // that split is returned anyway, so reading reports the missing file; with several commas
  // nothing is returned.
  std::optional<std::pair<std::string, std::string>> only;
  int commas = 0;
  for (std::size_t at = given.find(','); at != std::string::npos; at = given.find(',', at + 1)) {
    std::pair<std::string, std::string> pair{given.substr(0, at), given.substr(at + 1)};
    std::error_code ignored;
    if (fs::exists(pair.first, ignored) && fs::exists(pair.second, ignored)) return pair;
    ++commas;
    only = std::move(pair);
  }
  if (commas == 1) return only;
  return std::nullopt;
}

ScenarioIdentity identity_of_pair(const std::string& line_file, const std::string& train_file,
                                  const DiffRequest& request) {
  ScenarioIdentity identity;
  const auto fault = identity_from_files(line_file, train_file, request.line_name, request.train_number, identity);
  if (fault) throw SideFailure(*fault);
  return identity;
}

/// Compiles the descriptions in memory and decodes the files the compile writes.
Side pair_side(const std::string& given, const std::string& line_file, const std::string& train_file,
               const DiffRequest& request) {
  // Both files are read before the identity is worked out, so an unreadable file is reported
  // before a name that tells no identity.
  const std::string line_text = read_input(line_file);
  const std::string train_text = read_input(train_file);
  const ScenarioIdentity id = identity_of_pair(line_file, train_file, request);
  MemoryFolder folder = descriptions_in_memory(id, line_text, train_text);
  ScenarioModel model;
  model.identity = id;
  try {
    // The compile writes into the MemoryFolder only. A FatalError ends the side; a fault merely
    // recorded in the model leaves the files written so far to be compared.
    memorizza_percorso(model, 1, folder);
  } catch (const FatalError& fatal) {
    throw SideFailure("'" + given + "' ends its compile with" + fatal.what());
  }
  Side side{{given, id.line_name, id.train_number, std::nullopt}, {}};
  if (model.error_code != 0) side.info.fault = format_diagnostic(diagnose(model, line_file, train_file));
  // A compile that wrote no track file gives no side; the recorded fault, or 'no track' when there
  // is none, says why.
  if (!folder.exists(id.track_file())) {
    throw SideFailure("'" + given + "' compiles to no files: " + side.info.fault.value_or("no track"));
  }
  side.files.grid = decode_line_image(*folder.read(id.line_image_file()), id.line_image_file());
  side.files.header = decode_profile(*folder.read(id.profile_file()), id.profile_file());
  side.files.track = decode_track(*folder.read(id.track_file()), id.track_file());
  return side;
}

Side load_side(const std::string& given, const DiffRequest& request) {
  std::error_code ignored;
  // A folder is tried first, so a folder whose name holds a comma is read as a folder.
  if (fs::is_directory(given, ignored)) return folder_side(given, request);
  const auto pair = split_pair(given);
  if (!pair) {
    throw SideFailure("'" + given + "' is neither a folder nor a pair of descriptions LINE_FILE,TRAIN_FILE");
  }
  return pair_side(given, pair->first, pair->second, request);
}

}  // namespace

LoadedScenario load_compared_scenario(const std::string& given, const std::optional<std::string>& line_name,
                                      const std::optional<std::string>& train_number) {
  LoadedScenario loaded;
  try {
    // `b` is left empty; load_side reads only the line name and train number of the request.
    Side side = load_side(given, DiffRequest{given, "", line_name, train_number});
    loaded.info = std::move(side.info);
    loaded.files = std::move(side.files);
  } catch (const SideFailure& e) {
    loaded.error = e.what();
  } catch (const PlatformFailure& e) {
    loaded.error = e.what();
  } catch (const DecodeError& e) {
    loaded.error = e.what();
  }
  return loaded;
}

DiffResult diff_scenarios(const DiffRequest& request) {
  DiffResult r;
  try {
    // Side a is loaded first; a failure there is reported and b is never read.
    const Side a = load_side(request.a, request);
    const Side b = load_side(request.b, request);
    r.a = a.info;
    r.b = b.info;
    r.differences = compare_scenarios(a.files, b.files);
  } catch (const SideFailure& e) {
    r.error = e.what();
  } catch (const PlatformFailure& e) {
    r.error = e.what();
  } catch (const DecodeError& e) {
    r.error = e.what();
  }
  if (!r.error.empty()) {
    r.exit_status = 2;
    return r;
  }
  r.exit_status = r.differences.empty() ? 0 : 1;
  return r;
}

}  // namespace sb
