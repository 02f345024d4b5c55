#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/command.h"
#include "driver/form1.h"

namespace sb {

Command plot_command() {
  return {"plot", "Draw the route and its profiles as an SVG picture", [](CLI::App&, Console console) {
            return [console] {
              console.err << "scenario_builder plot: not available yet\n";
              return int{kExitUsage};
            };
          }};
}

}  // namespace sb
