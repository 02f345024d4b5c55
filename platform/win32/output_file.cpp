#include "platform/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/file_calls.h"
#include "platform/folder.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_names.h"

namespace sb {
namespace {

/// An indexer or a virus scanner holds a new file for a moment: the rename is
/// tried again for about two seconds before the file is called busy.
constexpr int kRenameAttempts = 20;
constexpr DWORD kRenamePauseMs = 100;

/// True when some program holds `file` open in a way that keeps it from
/// being replaced (no delete sharing): the simulator reading its files does.
bool held_open(const std::wstring& file) {
  HANDLE h = CreateFileW(file.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_WRITE_PROTECT: return EROFS;
    default: return EIO;
  }
}

}  // namespace

long system_write(int fd, const char* data, unsigned long size) {
  const unsigned chunk = size > (1UL << 30) ? (1U << 30) : static_cast<unsigned>(size);
  return static_cast<long>(::_write(fd, data, chunk));
}

int system_rename(const char* from, const char* to) {
  const std::wstring source = win32::system_path(win32::wide(from));
  const std::wstring target = win32::system_path(win32::wide(to));
  DWORD error = 0;
  for (int attempt = 0; attempt < kRenameAttempts; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    error = GetLastError();
    const bool busy = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
                      (error == ERROR_ACCESS_DENIED && held_open(target));
    if (!busy) break;
    error = ERROR_SHARING_VIOLATION;
    Sleep(kRenamePauseMs);
  }
  errno = errno_of(error);
  return -1;
}

std::string failure_reason(int error) {
  if (error == EBUSY) return "another program has the file open (a sharing violation); the older files are kept";
  return std::strerror(error);
}

int delete_file(const std::filesystem::path& file) {
  if (DeleteFileW(win32::system_path(file).c_str())) return 0;
  return errno_of(GetLastError());
}

OutputTarget examine_output(const std::filesystem::path& named) {
  if (const std::string fault = windows_name_fault(named.filename().string()); !fault.empty()) {
    fail_to_write(named, fault);
  }
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(win32::system_path(named).c_str(), GetFileExInfoStandard, &data)) return {named, named};
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) fail_to_write(named, "is a directory");
  return {named, named, OutputTarget::Kind::kRegular, static_cast<unsigned>(data.dwFileAttributes)};
}

CreatedFile create_new_file(const std::string& path) {
  // Shared for deleting, so that Ctrl-C can remove it while it is written.
  HANDLE h = CreateFileW(win32::system_path(win32::wide(path)).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return {-1, error == ERROR_FILE_EXISTS, win32::system_message(error)};
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
  if (fd >= 0) return {fd, false, {}};
  CloseHandle(h);
  return {-1, false, std::strerror(errno)};
}

int close_file(int fd) { return ::_close(fd) == 0 ? 0 : errno; }

// Windows keeps a file's attributes with its name; nothing to carry over.
void keep_file_permissions(int, const OutputTarget&) {}

SecondName make_second_name(const std::filesystem::path& file, const std::string& name) {
  // A file another program holds cannot be replaced, so it needs no way
  // back; and a second name of it could not be deleted until that program
  // lets go, which would leave it behind.
  if (held_open(win32::system_path(file))) return SecondName::kNotPossible;
  if (CreateHardLinkW(win32::system_path(win32::wide(name)).c_str(), win32::system_path(file).c_str(), nullptr)) {
    return SecondName::kMade;
  }
  return GetLastError() == ERROR_ALREADY_EXISTS ? SecondName::kNameTaken : SecondName::kNotPossible;
}

void write_through(const OutputTarget& target, const WriteFunction&, const ByteSource&) {
  fail_to_write(target.named, "is not a regular file");
}

}  // namespace sb
