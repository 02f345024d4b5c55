#include <filesystem>
#include <ostream>

#include "cli/command.h"
#include "cli/reading_files.h"
#include "format/scenario_files.h"
#include "model/scenario_identity.h"
#include "platform/exit_status.h"
#include "platform/folder.h"
#include "views/route_svg.h"

namespace sb {
namespace {

struct PlotOptions {
  std::string line_name;
  std::string train_number;
  std::filesystem::path dir = ".";
  std::filesystem::path output;  ///< empty: NAME_NUMBER.svg in the scenario's folder
};

int usage_error(Console console, const std::string& text) {
  console.err << "scenario_builder plot: " << text << "\n";
  return kExitUsage;
}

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
  if (!is_safe_file_component(o.line_name)) return usage_error(console, "'" + o.line_name + "' is not a line name");
  if (!is_safe_file_component(o.train_number)) {
    return usage_error(console, "'" + o.train_number + "' is not a train number");
  }
  const std::filesystem::path out = output_path(o);
  if (out.filename().empty()) return usage_error(console, "-o needs a file name, not a folder");
  return run_reading_files(console.err, [&] {
    write_picture(out, render_route_svg(load_scenario(o.dir, o.line_name, o.train_number)));
    console.out << "wrote " << out.string() << "\n";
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
            args.option("-o,--output", o->output, "picture to write (default: NAME_NUMBER.svg in --dir)");
            return [o, console] { return run_plot(*o, console); };
          }};
}

}  // namespace sb
