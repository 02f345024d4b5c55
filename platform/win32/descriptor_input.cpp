#include "platform/descriptor_input.h"

#include <algorithm>
#include <io.h>
#include <windows.h>

namespace sb {
namespace {

using Clock = std::chrono::steady_clock;

/// Bytes waiting in a pipe; -1 once its writer has gone, -2 when the pipe
/// cannot be looked into (a POSIX pipe that Wine hands over).
long long pipe_bytes(HANDLE h) {
  DWORD available = 0;
  if (PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return available;
  return GetLastError() == ERROR_BROKEN_PIPE ? -1 : -2;
}

InputChunk read_some(HANDLE h, DWORD most) {
  std::string bytes(std::max<DWORD>(most, 1), '\0');
  DWORD n = 0;
  if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0) {
    return {InputChunk::Kind::kEnd, {}};
  }
  bytes.resize(n);
  return {InputChunk::Kind::kBytes, std::move(bytes)};
}

}  // namespace

InputChunk read_available(int fd, std::optional<std::chrono::milliseconds> timeout) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == INVALID_HANDLE_VALUE) return {InputChunk::Kind::kEnd, {}};
  constexpr DWORD kChunk = 65536;
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_CHAR) {
    const DWORD wait = timeout ? static_cast<DWORD>(std::clamp<long long>(timeout->count(), 0, 3600000)) : INFINITE;
    if (WaitForSingleObject(handle, wait) == WAIT_TIMEOUT) return {InputChunk::Kind::kTimeout, {}};
    return read_some(handle, kChunk);
  }
  if (type != FILE_TYPE_PIPE) return read_some(handle, kChunk);  // a file: never waits
  // A pipe cannot be waited on: it is looked at, a little less often the
  // longer it stays quiet, until the time is up.
  const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  DWORD pause = 1;
  for (;;) {
    const long long waiting = pipe_bytes(handle);
    if (waiting == -1) return {InputChunk::Kind::kEnd, {}};
    // Read as it comes: the time limit then holds only between messages.
    if (waiting == -2) return read_some(handle, kChunk);
    if (waiting > 0) return read_some(handle, static_cast<DWORD>(std::min<long long>(waiting, kChunk)));
    const auto now = Clock::now();
    if (now >= deadline) return {InputChunk::Kind::kTimeout, {}};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    Sleep(static_cast<DWORD>(std::clamp<long long>(left, 1, pause)));
    pause = std::min<DWORD>(pause * 2, 16);
  }
}

}  // namespace sb
