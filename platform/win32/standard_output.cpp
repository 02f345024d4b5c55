#include "platform/standard_output.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/standard_streams.h"
#include "platform/win32/wide_text.h"

namespace sb {
namespace {

bool is_closed(int fd) {
  const intptr_t h = _get_osfhandle(fd);
  return h == -1 || h == -2;
}

/// Puts NUL on a closed descriptor 0, 1 or 2; true when it was closed.
bool fill_if_closed(int fd) {
  if (!is_closed(fd)) return false;
  const int null = ::_wopen(L"NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
  if (null >= 0 && null != fd) {
    ::_dup2(null, fd);
    ::_close(null);
  }
  return true;
}

/// Colour through escape sequences, where the console has them.
void enable_escape_sequences(DWORD which) {
  HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

}  // namespace

StandardStreams prepare_standard_streams() {
  fill_if_closed(0);
  const bool closed = fill_if_closed(1);
  fill_if_closed(2);
  // Bytes as on every other system: the reports, the language server's
  // frames and the diagnostics gain no CR.
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_BINARY);
  ::_setmode(2, _O_BINARY);
  const unsigned code_page = GetConsoleOutputCP();
  if (code_page != 0) SetConsoleOutputCP(CP_UTF8);
  enable_escape_sequences(STD_OUTPUT_HANDLE);
  enable_escape_sequences(STD_ERROR_HANDLE);
  return {closed, code_page};
}

void restore_standard_streams(const StandardStreams& streams) {
  if (streams.console_code_page != 0) SetConsoleOutputCP(streams.console_code_page);
}

bool is_standard_output(const std::filesystem::path& path) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE file = CreateFileW(win32::system_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool same = GetFileInformationByHandle(file, &a) && GetFileInformationByHandle(out, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(file);
  return same;
}

}  // namespace sb
