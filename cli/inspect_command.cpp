/*
 * Implements inspect: run_inspect turns --at, --from and --to into a TrackQuery, settles each
 * file's kind from --kind or from its name, and only then reads the files inside
 * run_reading_files, printing them as JSON or text. Every usage fault is found before any file is
 * read, so a bad option or an unknown kind reads nothing.
 */
#include <ostream>

#include "cli/command.h"
#include "cli/distance_options.h"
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
  std::optional<std::string> at;    ///< km
  std::optional<std::string> from;  ///< km
  std::optional<std::string> to;    ///< km
};

/// The stretch of the track the options ask for, or a usage error's words.
std::optional<std::string> track_query(const InspectOptions& o, TrackQuery& query) {
  // --at excludes both ends of a stretch; --from or --to alone is left to stretch_fault.
  if (o.at && (o.from || o.to)) return "--at shows one position: give it without --from and --to";
  if (o.at) {
    query.at_m = metres_of_km(*o.at);
    if (!query.at_m) return "--at '" + *o.at + "' is not a distance in km (for example 30.15)";
    return std::nullopt;
  }
  // An option not given leaves its field of query empty: --from 20 alone fills only from_m, with
  // 20000.
  return stretch_fault(o.from, o.to, query.from_m, query.to_m);
}

int run_inspect(const InspectOptions& options, Console console) {
  TrackQuery query;
  if (const auto fault = track_query(options, query)) return usage_error(console, "inspect", *fault);
  std::vector<FileKind> kinds;
  for (const std::string& path : options.files) {
    // --kind applies to every file at once; without it each name is judged alone, and the first
    // name that tells no kind stops the command.
    const auto kind = options.kind.empty() ? kind_from_file_name(path) : kind_from_option(options.kind);
    if (!kind) {
      return usage_error(
          console, "inspect",
          "cannot tell the kind of '" + path + "' from its name; use --kind track, profile or line-image");
    }
    kinds.push_back(*kind);
  }
  // Reading happens inside run_reading_files, given err, so a file that fails to load is handled
  // there rather than here.
  return run_reading_files(console.err, [&] {
    std::vector<DecodedFile> decoded;
    // kinds was filled above in the same order as files, so kinds[i] belongs to files[i].
    for (std::size_t i = 0; i < options.files.size(); ++i)
      decoded.push_back(load_scenario_file(options.files[i], kinds[i]));
    if (options.json) {
      console.out << inspect_json(decoded, query) << "\n";
    } else {
      print_inspection(console.out, decoded, query);
    }
    return kExitClean;
  });
}

}  // namespace

Command inspect_command() {
  return {"inspect", "Decode binary scenario files and show what they hold", [](Arguments& args, Console console) {
            auto o = std::make_shared<InspectOptions>();
            // At least one FILE, with no upper bound.
            args.positionals("FILE", o->files, 1, SIZE_MAX,
                             "track (NAME_NUMBER.dat), profile (.sim) or line image (NAME_linea.dat)");
            args.choice("--kind", o->kind, {"track", "profile", "line-image"},
                        "read every FILE as this kind instead of telling it from its name");
            args.flag("--json", o->json, "print one JSON object (texts as UTF-8)");
            args.option("--at", o->at, "of a track, show the cell at KM and what is written there (e.g. 30.15)");
            args.option("--from", o->from, "of a track, show the cells from KM on");
            args.option("--to", o->to, "of a track, show the cells up to KM");
            return [o, console] { return run_inspect(*o, console); };
          }};
}

}  // namespace sb
