#include "cli/command_line.h"

#include <ostream>

#include "driver/form1.h"

namespace sb {

int run_default_build(std::ostream& err) {
  TerminalPlatform platform(err);
  try {
    DiskFolder folder(platform.program_folder());
    Form1 form(platform, folder);
    return form.Form_Load();
  } catch (const PlatformFailure& failure) {
    platform.report(failure.what());
    return kExitFatal;
  }
}

int run_command_line(int argc, char** argv, std::ostream& out, std::ostream& err) {
  (void)argv;
  (void)out;
  if (argc <= 1) return run_default_build(err);
  err << "usage: scenario_builder\n";
  return kExitUsage;
}

}  // namespace sb
