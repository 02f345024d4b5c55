#include <filesystem>
#include <ostream>

#include "cli/command.h"
#include "platform/exit_status.h"
#include "source/line_content.h"
#include "source/train_content.h"

namespace sb {
namespace {

int run_sources(const std::filesystem::path& out_dir, Console console) {
  const ScenarioIdentity id = embedded_identity();
  try {
    std::filesystem::create_directories(out_dir);
    DiskFolder folder(out_dir);
    dati_linea(folder, id);
    dati_treno(folder, id);
  } catch (const PlatformFailure& failure) {
    console.err << failure.what() << "\n";
    return kExitFatal;
  } catch (const std::filesystem::filesystem_error& failure) {
    console.err << "cannot create the folder '" << out_dir.string() << "': " << failure.code().message() << "\n";
    return kExitFatal;
  }
  console.out << "wrote " << (out_dir / id.line_description_file()).string() << " and "
              << (out_dir / id.train_description_file()).string() << "\n";
  return kExitClean;
}

}  // namespace

Command sources_command() {
  return {"sources", "Write the embedded line and train descriptions as a starting point",
          [](Arguments& args, Console console) {
            auto out_dir = std::make_shared<std::filesystem::path>(".");
            args.option("--out", *out_dir, "folder to write them into (default: .)");
            return [out_dir, console] { return run_sources(*out_dir, console); };
          }};
}

}  // namespace sb
