/*
 * Finds the program folder by reading the /proc/self/exe link, which names the running executable;
 * a failed read becomes a PlatformFailure.
 */
#include "platform/terminal.h"

#include <system_error>

#include "platform/folder.h"

namespace sb {

std::filesystem::path TerminalPlatform::program_folder() const {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw PlatformFailure("cannot find the program folder '/proc/self/exe': " + error.message());
  return exe.parent_path();
}

}  // namespace sb
