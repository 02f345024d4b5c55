/*
 * Rebuilds the arguments as UTF-8 from the process's UTF-16 command line, falling back to the
 * narrow argv when that line cannot be split, and turns UTF-8 text into paths through UTF-16.
 */
#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace sb {

std::vector<std::string> program_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(win32::utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(win32::wide(text)); }

}  // namespace sb
