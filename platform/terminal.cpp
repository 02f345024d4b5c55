#include "platform/terminal.h"

#include <ostream>
#include <system_error>

#include "platform/folder.h"

namespace sb {

void TerminalPlatform::show_window(std::string_view caption) { err_ << caption << std::endl; }

void TerminalPlatform::message_box(std::string_view text) { err_ << text << std::endl; }

void TerminalPlatform::report(std::string_view line) { err_ << line << std::endl; }

std::filesystem::path TerminalPlatform::program_folder() const {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw PlatformFailure("cannot find the program folder '/proc/self/exe': " + error.message());
  return exe.parent_path();
}

}  // namespace sb
