#include <ostream>

#include "cli/command.h"
#include "cli/reading_files.h"
#include "format/scenario_files.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "views/inspect_report.h"

namespace sb {
namespace {

struct InspectOptions {
  std::vector<std::string> files;
  std::string kind;  ///< empty: told from each file's name
  bool json = false;
};

int run_inspect(const InspectOptions& options, Console console) {
  std::vector<FileKind> kinds;
  for (const std::string& path : options.files) {
    const auto kind = options.kind.empty() ? kind_from_file_name(path) : kind_from_option(options.kind);
    if (!kind) {
      return usage_error(
          console, "inspect",
          "cannot tell the kind of '" + path + "' from its name; use --kind track, profile or line-image");
    }
    kinds.push_back(*kind);
  }
  return run_reading_files(console.err, [&] {
    std::vector<DecodedFile> decoded;
    for (std::size_t i = 0; i < options.files.size(); ++i)
      decoded.push_back(load_scenario_file(options.files[i], kinds[i]));
    if (options.json) {
      console.out << inspect_json(decoded) << "\n";
    } else {
      print_inspection(console.out, decoded);
    }
    return kExitClean;
  });
}

}  // namespace

Command inspect_command() {
  return {"inspect", "Decode binary scenario files and show what they hold", [](Arguments& args, Console console) {
            auto o = std::make_shared<InspectOptions>();
            args.positionals("FILE", o->files, 1, SIZE_MAX,
                             "track (NAME_NUMBER.dat), profile (.sim) or line image (NAME_linea.dat)");
            args.choice("--kind", o->kind, {"track", "profile", "line-image"},
                        "read every FILE as this kind instead of telling it from its name");
            args.flag("--json", o->json, "print one JSON object (texts as UTF-8)");
            return [o, console] { return run_inspect(*o, console); };
          }};
}

}  // namespace sb
