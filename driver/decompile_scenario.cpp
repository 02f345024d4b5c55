#include "driver/decompile_scenario.h"

#include "decompiler/decompile.h"
#include "format/scenario_files.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "platform/folder_lock.h"
#include "platform/input_file.h"
#include "text/windows1252.h"

namespace sb {
namespace {

std::vector<std::filesystem::path> outputs_of(const DecompileRequest& request) {
  const ScenarioIdentity& id = request.identity;
  return {request.out_dir / id.line_description_file(), request.out_dir / id.train_description_file()};
}

std::vector<std::filesystem::path> inputs_of(const DecompileRequest& request) {
  const ScenarioIdentity& id = request.identity;
  return {request.dir / id.line_image_file(), request.dir / id.profile_file(), request.dir / id.track_file()};
}

/// The first description already in an output's place (a dangling link too).
std::optional<std::filesystem::path> existing_output(const DecompileRequest& request) {
  for (const std::filesystem::path& path : outputs_of(request)) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling link counts as present; a path whose
    // status cannot be read comes back as a type other than not_found and counts as present too.
    if (std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found) return path;
  }
  return std::nullopt;
}

std::string already_there(const std::filesystem::path& path) {
  return "'" + path.string() + "' already exists; use --force to replace it";
}

DecompileResult refused(std::string reason) {
  DecompileResult r;
  r.exit_status = kExitFatal;
  r.report.refusal = std::move(reason);
  return r;
}

/// Both texts replace their files as one set, under the folder's lock.
std::optional<std::string> write_descriptions(const DecompileRequest& request, const DecompiledScenario& texts) {
  std::filesystem::create_directories(request.out_dir);
  DiskFolder folder(request.out_dir);
  folder.lock(request.waiting);
  // Another run may have written one since the first look.
  if (!request.force) {
    if (const auto existing = existing_output(request)) return already_there(*existing);
  }
  const ScenarioIdentity& id = request.identity;
  folder.replace_all({{id.line_description_file(), [&](const ByteSink& sink) { sink(texts.line_description); }},
                      {id.train_description_file(), [&](const ByteSink& sink) { sink(texts.train_description); }}});
  return std::nullopt;
}

}  // namespace

DecompileResult decompile_scenario(const DecompileRequest& request) {
  // Each of the two outputs is tested against each of the three inputs, six pairs, before any file
  // is read.
  for (const std::filesystem::path& output : outputs_of(request)) {
    for (const std::filesystem::path& input : inputs_of(request)) {
      if (!same_file(output, input)) continue;
      DecompileResult r;
      r.exit_status = kExitUsage;
      r.usage_error = "the output '" + output.string() + "' would replace the input '" + input.string() + "'";
      return r;
    }
  }
  if (!request.force) {
    if (const auto existing = existing_output(request)) return refused(already_there(*existing));
  }
  const ScenarioIdentity& id = request.identity;
  Decompilation d;
  try {
    const ScenarioFiles files = load_scenario(request.dir, id.line_name, id.train_number);
    d = decompile(files.grid, files.header, files.track, id);
  } catch (const DecodeError& e) {
    return refused(e.what());
  } catch (const PlatformFailure& e) {
    return refused(e.what());
  }
  // The decompiler quotes texts of the files, which are Windows-1252.
  if (!d.ok()) return refused(windows1252_to_utf8(d.refusal));
  try {
    if (auto why = write_descriptions(request, *d.scenario)) return refused(*why);
  } catch (const PlatformFailure& e) {
    return refused(e.what());
  } catch (const std::filesystem::filesystem_error& e) {
    return refused("cannot create the folder '" + request.out_dir.string() + "': " + e.code().message());
  }
  DecompileResult r;
  // The outputs are listed line description first, then train description, in the order outputs_of
  // gives them.
  for (const std::filesystem::path& output : outputs_of(request)) r.report.outputs.push_back(output.string());
  r.report.unknown = d.scenario->unknown;
  return r;
}

}  // namespace sb
