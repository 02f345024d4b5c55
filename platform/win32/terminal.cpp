/*
 * Finds the folder holding the running executable, doubling a buffer that starts at MAX_PATH until
 * GetModuleFileNameW returns a length shorter than it, since a return equal to the size means the
 * name was cut.
 */
#include "platform/terminal.h"

#include <windows.h>

#include "platform/folder.h"
#include "platform/win32/wide_text.h"

namespace sb {

std::filesystem::path TerminalPlatform::program_folder() const {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) throw PlatformFailure("cannot find the program folder: " + win32::system_message(GetLastError()));
    if (n < name.size()) {
      name.resize(n);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
}

}  // namespace sb
