/*
 * Platform helpers for a terminal run: terminal checks on descriptors 1 and 2, the NO_COLOR test,
 * and a TerminalPlatform whose window, message box and reports each become one line on the error
 * stream it was given.
 */
#include "platform/terminal.h"

#include <cstdlib>
#include <ostream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/folder.h"

namespace sb {

bool is_terminal(StandardStream stream) {
  const int descriptor = stream == StandardStream::kOutput ? 1 : 2;
#ifdef _WIN32
  return _isatty(descriptor) != 0;
#else
  return isatty(descriptor) != 0;
#endif
}

bool no_color_requested() {
  const char* value = std::getenv("NO_COLOR");
  // A NO_COLOR that is set but empty does not count as a request.
  return value != nullptr && value[0] != '\0';
}

void TerminalPlatform::show_window(std::string_view caption) { err_ << caption << std::endl; }

void TerminalPlatform::message_box(std::string_view text) { err_ << text << std::endl; }

void TerminalPlatform::report(std::string_view line) { err_ << line << std::endl; }

std::filesystem::path TerminalPlatform::program_folder() const {
  std::error_code error;
  // /proc/self/exe is a link to the running executable, so its parent is the program folder.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw PlatformFailure("cannot find the program folder '/proc/self/exe': " + error.message());
  return exe.parent_path();
}

}  // namespace sb
