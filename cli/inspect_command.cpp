#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/command.h"
#include "driver/form1.h"

namespace sb {

Command inspect_command() {
  return {"inspect", "Decode binary scenario files and show what they hold", [](CLI::App&, Console console) {
            return [console] {
              console.err << "scenario_builder inspect: not available yet\n";
              return int{kExitUsage};
            };
          }};
}

}  // namespace sb
