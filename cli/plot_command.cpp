#include <filesystem>
#include <ostream>
#include <vector>

#include "cli/command.h"
#include "cli/distance_options.h"
#include "cli/reading_files.h"
#include "driver/description_names.h"
#include "driver/diff_scenarios.h"
#include "format/scenario_files.h"
#include "model/scenario_identity.h"
#include "model/scenario_name.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "platform/input_file.h"
#include "platform/standard_output.h"
#include "text/terminal_text.h"
#include "text/windows1252.h"
#include "views/route_svg.h"

namespace sb {
namespace {

struct PlotOptions {
  std::string line_name;     ///< or the line description
  std::string train_number;  ///< or the train description
  std::filesystem::path dir = ".";
  std::filesystem::path output;  ///< empty: NAME_NUMBER.svg in the scenario's folder; "-": standard output
  std::optional<std::string> from;  ///< km
  std::optional<std::string> to;    ///< km
  std::optional<std::string> size;  ///< WxH
};

bool names_a_description(const std::string& given) {
  return given.size() > 4 && lower_cp1252(given.substr(given.size() - 4)) == ".txt";
}

/// Two descriptions rather than a name and a number: both end in .txt.
bool draws_descriptions(const PlotOptions& o) {
  return names_a_description(o.line_name) && names_a_description(o.train_number);
}

/// The files the picture is drawn from.
std::vector<std::filesystem::path> inputs_of(const PlotOptions& o) {
  if (draws_descriptions(o)) return {o.line_name, o.train_number};
  const ScenarioIdentity id{o.line_name, o.train_number};
  return {o.dir / id.line_image_file(), o.dir / id.profile_file(), o.dir / id.track_file()};
}

/// What to draw of the scenario, or a usage error's words.
std::optional<std::string> plot_view(const PlotOptions& o, PlotView& view) {
  if (const auto fault = stretch_fault(o.from, o.to, view.from_m, view.to_m)) return fault;
  if (o.size) {
    const auto size = picture_size_of(*o.size);
    if (!size) return "--size '" + *o.size + "' is not WIDTHxHEIGHT in pixels, each 200 to 20000 (for example 1600x900)";
    view.width = size->width;
    view.height = size->height;
  }
  return std::nullopt;
}

/// The scenario's files: read from the folder, or compiled in memory from
/// the two descriptions (as far as they go, with a note when they have a fault).
ScenarioFiles scenario_files(const PlotOptions& o, std::ostream& err) {
  if (!draws_descriptions(o)) return load_scenario(o.dir, o.line_name, o.train_number);
  LoadedScenario loaded = load_compared_scenario(o.line_name + "," + o.train_number, std::nullopt, std::nullopt);
  if (!loaded.error.empty()) throw PlatformFailure(loaded.error);
  if (loaded.info.fault) {
    err << "note: the descriptions compile with a fault, the picture stops there: " << *loaded.info.fault << "\n";
  }
  return std::move(loaded.files);
}

/// "-", or a path that is standard output already (/dev/stdout, say): the
/// picture goes to the stream, and no file or device node is replaced.
bool to_standard_output(const std::filesystem::path& out) { return out == "-" || is_standard_output(out); }

std::filesystem::path output_path(const PlotOptions& o) {
  if (!o.output.empty()) return o.output;
  if (draws_descriptions(o)) {
    const auto name = line_name_from_file(o.line_name);
    const auto number = train_number_from_file(o.train_number);
    return (name && number ? *name + "_" + *number : std::string("scenario")) + ".svg";
  }
  return o.dir / (o.line_name + "_" + o.train_number + ".svg");
}

/// Replaces the picture whole, like every file the program writes.
void write_picture(const std::filesystem::path& path, const std::string& svg) {
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  DiskFolder(folder).replace(path.filename().string(), svg);
}

int run_plot(const PlotOptions& o, Console console) {
  if (!draws_descriptions(o)) {
    if (auto fault = scenario_name_fault("line name", o.line_name)) return usage_error(console, "plot", *fault);
    if (auto fault = scenario_name_fault("train number", o.train_number)) return usage_error(console, "plot", *fault);
  }
  PlotView view;
  if (auto fault = plot_view(o, view)) return usage_error(console, "plot", *fault);
  const std::filesystem::path out = output_path(o);
  if (to_standard_output(out)) {
    return run_reading_files(console.err, [&] {
      console.out << render_route_svg(scenario_files(o, console.err), view);
      return kExitClean;
    });
  }
  if (out.filename().empty()) return usage_error(console, "plot", "-o needs a file name, not a folder");
  for (const std::filesystem::path& input : inputs_of(o)) {
    if (same_file(out, input))
      return usage_error(console, "plot", "-o '" + out.string() + "' is one of the files it draws");
  }
  return run_reading_files(console.err, [&] {
    write_picture(out, render_route_svg(scenario_files(o, console.err), view));
    console.out << "wrote " << escape_controls(out.string()) << "\n";
    return kExitClean;
  });
}

}  // namespace

Command plot_command() {
  return {"plot", "Draw the route and its profiles as an SVG picture", [](Arguments& args, Console console) {
            auto o = std::make_shared<PlotOptions>();
            args.required("NAME", o->line_name,
                          "line name (reads NAME_linea.dat), or a line description LINE_FILE.txt");
            args.required("NUMBER", o->train_number,
                          "train number (reads NAME_NUMBER.sim and NAME_NUMBER.dat), or its train description "
                          "TRAIN_FILE.txt: the two are compiled in memory");
            args.option("--dir", o->dir, "folder that holds the three files (default: .)");
            args.option("-o,--output", o->output,
                        "picture to write (default: NAME_NUMBER.svg in --dir, or in the current folder for two "
                        "descriptions; -: standard output)");
            args.option("--from", o->from, "draw the profiles from KM on (e.g. 20.5)");
            args.option("--to", o->to, "draw the profiles up to KM");
            args.option("--size", o->size, "picture size WIDTHxHEIGHT in pixels (e.g. 1600x900)");
            return [o, console] { return run_plot(*o, console); };
          }};
}

}  // namespace sb
