#include <filesystem>
#include <ostream>
#include <vector>

#include "cli/command.h"
#include "cli/reading_files.h"
#include "format/scenario_files.h"
#include "model/scenario_identity.h"
#include "model/scenario_name.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "platform/input_file.h"
#include "platform/standard_output.h"
#include "text/terminal_text.h"
#include "views/route_svg.h"

namespace sb {
namespace {

struct PlotOptions {
  std::string line_name;
  std::string train_number;
  std::filesystem::path dir = ".";
  std::filesystem::path output;  ///< empty: NAME_NUMBER.svg in the scenario's folder; "-": standard output
};

/// The three files the picture is drawn from.
std::vector<std::filesystem::path> inputs_of(const PlotOptions& o) {
  const ScenarioIdentity id{o.line_name, o.train_number};
  return {o.dir / id.line_image_file(), o.dir / id.profile_file(), o.dir / id.track_file()};
}

/// "-", or a path that is standard output already (/dev/stdout, say): the
/// picture goes to the stream, and no file or device node is replaced.
bool to_standard_output(const std::filesystem::path& out) { return out == "-" || is_standard_output(out); }

std::filesystem::path output_path(const PlotOptions& o) {
  if (!o.output.empty()) return o.output;
  return o.dir / (o.line_name + "_" + o.train_number + ".svg");
}

/// Replaces the picture whole, like every file the program writes.
void write_picture(const std::filesystem::path& path, const std::string& svg) {
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  DiskFolder(folder).replace(path.filename().string(), svg);
}

int run_plot(const PlotOptions& o, Console console) {
  if (auto fault = scenario_name_fault("line name", o.line_name)) return usage_error(console, "plot", *fault);
  if (auto fault = scenario_name_fault("train number", o.train_number)) return usage_error(console, "plot", *fault);
  const std::filesystem::path out = output_path(o);
  if (to_standard_output(out)) {
    return run_reading_files(console.err, [&] {
      console.out << render_route_svg(load_scenario(o.dir, o.line_name, o.train_number));
      return kExitClean;
    });
  }
  if (out.filename().empty()) return usage_error(console, "plot", "-o needs a file name, not a folder");
  for (const std::filesystem::path& input : inputs_of(o)) {
    if (same_file(out, input))
      return usage_error(console, "plot", "-o '" + out.string() + "' is one of the files it draws");
  }
  return run_reading_files(console.err, [&] {
    write_picture(out, render_route_svg(load_scenario(o.dir, o.line_name, o.train_number)));
    console.out << "wrote " << escape_controls(out.string()) << "\n";
    return kExitClean;
  });
}

}  // namespace

Command plot_command() {
  return {"plot", "Draw the route and its profiles as an SVG picture", [](Arguments& args, Console console) {
            auto o = std::make_shared<PlotOptions>();
            args.required("NAME", o->line_name, "line name (reads NAME_linea.dat)");
            args.required("NUMBER", o->train_number, "train number (reads NAME_NUMBER.sim and NAME_NUMBER.dat)");
            args.option("--dir", o->dir, "folder that holds the three files (default: .)");
            args.option("-o,--output", o->output,
                        "picture to write (default: NAME_NUMBER.svg in --dir; -: standard output)");
            return [o, console] { return run_plot(*o, console); };
          }};
}

}  // namespace sb
