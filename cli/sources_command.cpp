/*
 * Writes the embedded line and train descriptions into an output folder as a starting scenario.
 * run_sources creates the folder, locks it, refuses to overwrite an existing description unless
 * --force is set, then writes both files and prints their paths. A platform failure or a
 * filesystem error ends with the fatal status and an escaped message.
 */
#include <filesystem>
#include <ostream>

#include "cli/command.h"
#include "platform/exit_status.h"
#include "platform/folder_lock.h"
#include "source/line_content.h"
#include "source/train_content.h"
#include "text/terminal_text.h"

namespace sb {
namespace {

struct SourcesOptions {
  std::filesystem::path out_dir = ".";
  bool force = false;
};

/// An author's edited description must not go by a second run: the first one
/// already there is named, unless --force says to replace them.
std::optional<std::filesystem::path> existing_description(const SourcesOptions& o, const ScenarioIdentity& id) {
  for (const std::string& name : {id.line_description_file(), id.train_description_file()}) {
    std::error_code ignored;
    const std::filesystem::path path = o.out_dir / name;
    // symlink_status does not follow links, so any entry of that name, even a dangling link,
    // counts as already there.
    if (std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found) return path;
  }
  return std::nullopt;
}

int run_sources(const SourcesOptions& o, Console console) {
  const ScenarioIdentity id = embedded_identity();
  try {
    std::filesystem::create_directories(o.out_dir);
    DiskFolder folder(o.out_dir);
    // The callback prints a waiting message. The existence check and both writes come only after
    // the lock is taken, so they see the folder under the lock.
    folder.lock([&] { console.err << escape_controls(waiting_message(o.out_dir)) << std::endl; });
    if (const auto existing = existing_description(o, id); existing && !o.force) {
      console.err << "scenario_builder sources: '" << escape_controls(existing->string())
                  << "' already exists; use --force to replace it\n";
      return kExitFatal;
    }
    dati_linea(folder, id);
    dati_treno(folder, id);
  } catch (const PlatformFailure& failure) {
    console.err << escape_controls(failure.what()) << "\n";
    return kExitFatal;
  } catch (const std::filesystem::filesystem_error& failure) {
    // A filesystem_error is worded as a failure to create the out folder, followed by the system's
    // message for its code.
    console.err << "cannot create the folder '" << escape_controls(o.out_dir.string())
                << "': " << failure.code().message() << "\n";
    return kExitFatal;
  }
  console.out << "wrote " << escape_controls((o.out_dir / id.line_description_file()).string()) << " and "
              << escape_controls((o.out_dir / id.train_description_file()).string()) << "\n";
  return kExitClean;
}

}  // namespace

Command sources_command() {
  return {"sources", "Write the embedded line and train descriptions as a starting point",
          [](Arguments& args, Console console) {
            auto o = std::make_shared<SourcesOptions>();
            args.option("--out", o->out_dir, "folder to write them into (default: .)");
            args.flag("--force", o->force, "replace descriptions that already exist there");
            return [o, console] { return run_sources(*o, console); };
          }};
}

}  // namespace sb
