#include <ostream>

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/reading_files.h"
#include "format/scenario_files.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "views/line_image_view.h"
#include "views/profile_view.h"
#include "views/track_view.h"

namespace sb {
namespace {

struct InspectOptions {
  std::vector<std::string> files;
  std::string kind;  ///< empty: told from each file's name
  bool json = false;
};

int usage_error(Console console, const std::string& text) {
  console.err << "scenario_builder inspect: " << text << "\n";
  return kExitUsage;
}

void print_file(std::ostream& out, const DecodedFile& f) {
  if (const auto* track = std::get_if<std::vector<TrackCell>>(&f.content)) print_track(out, f.path, *track);
  if (const auto* header = std::get_if<ScenarioHeader>(&f.content)) print_profile(out, f.path, *header);
  if (const auto* grid = std::get_if<Grid>(&f.content)) print_line_image(out, f.path, *grid);
}

nlohmann::ordered_json file_json(const DecodedFile& f) {
  if (const auto* track = std::get_if<std::vector<TrackCell>>(&f.content)) return track_json(f.path, *track);
  if (const auto* header = std::get_if<ScenarioHeader>(&f.content)) return profile_json(f.path, *header);
  return line_image_json(f.path, std::get<Grid>(f.content));
}

void report(const std::vector<DecodedFile>& decoded, bool json, std::ostream& out) {
  if (json) {
    nlohmann::ordered_json files = nlohmann::ordered_json::array();
    for (const DecodedFile& f : decoded) files.push_back(file_json(f));
    const nlohmann::ordered_json document = {{"files", files}};
    out << document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return;
  }
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (i > 0) out << "\n";
    print_file(out, decoded[i]);
  }
}

int run_inspect(const InspectOptions& options, Console console) {
  std::vector<FileKind> kinds;
  for (const std::string& path : options.files) {
    const auto kind = options.kind.empty() ? kind_from_file_name(path) : kind_from_option(options.kind);
    if (!kind) {
      return usage_error(
          console, "cannot tell the kind of '" + path + "' from its name; use --kind track, profile or line-image");
    }
    kinds.push_back(*kind);
  }
  return run_reading_files(console.err, [&] {
    std::vector<DecodedFile> decoded;
    for (std::size_t i = 0; i < options.files.size(); ++i)
      decoded.push_back(load_scenario_file(options.files[i], kinds[i]));
    report(decoded, options.json, console.out);
    return kExitClean;
  });
}

}  // namespace

Command inspect_command() {
  return {"inspect", "Decode binary scenario files and show what they hold", [](CLI::App& sub, Console console) {
            auto o = std::make_shared<InspectOptions>();
            sub.add_option("FILE", o->files, "track (NAME_NUMBER.dat), profile (.sim) or line image (NAME_linea.dat)")
                ->required();
            sub.add_option("--kind", o->kind, "read every FILE as this kind instead of telling it from its name")
                ->check(CLI::IsMember({"track", "profile", "line-image"}));
            sub.add_flag("--json", o->json, "print one JSON object (texts as UTF-8)");
            return [o, console] { return run_inspect(*o, console); };
          }};
}

}  // namespace sb
