#include "platform/output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <random>
#include <windows.h>

#include "platform/folder.h"
#include "platform/temporaries.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_names.h"

namespace sb {
namespace {

constexpr int kNameAttempts = 16;
/// An indexer or a virus scanner holds a new file for a moment: the rename is
/// tried again for about two seconds before the file is called busy.
constexpr int kRenameAttempts = 20;
constexpr DWORD kRenamePauseMs = 100;

std::string temporary_name(const std::filesystem::path& file) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix;
  for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) suffix += kLetters[random() % kLetters.size()];
  const std::string name = "." + file.filename().string() + std::string(kTemporaryTag) + suffix;
  return (file.parent_path() / win32::wide(name)).string();
}

bool write_all(const WriteFunction& write, int fd, std::string_view bytes) {
  const char* p = bytes.data();
  unsigned long left = bytes.size();
  while (left > 0) {
    const long n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    left -= static_cast<unsigned long>(n);
  }
  return true;
}

int write_source(const WriteFunction& write, int fd, const ByteSource& source) {
  int error = 0;
  source([&](std::string_view piece) {
    if (error == 0 && !write_all(write, fd, piece)) error = errno;
  });
  return error;
}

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

void fail_to_write(const std::filesystem::path& path, const std::string& reason) {
  throw PlatformFailure("cannot write '" + path.string() + "': " + reason);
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

PendingFile::PendingFile(OutputTarget target) : target_(std::move(target)) {
  DWORD error = 0;
  for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
    temporary_ = temporary_name(target_.file);
    // Shared for deleting, so that Ctrl-C can remove it while it is written.
    HANDLE h = CreateFileW(win32::system_path(win32::wide(temporary_)).c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      error = GetLastError();
      if (error != ERROR_FILE_EXISTS) break;
      continue;
    }
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd_ < 0) CloseHandle(h);
  }
  if (fd_ < 0) throw PlatformFailure("cannot create '" + target_.named.string() + "': " + win32::system_message(error));
  remember_temporary(temporary_);
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::_close(fd_);
  if (placed_) return;
  DeleteFileW(win32::system_path(win32::wide(temporary_)).c_str());
  forget_temporary(temporary_);
}

void PendingFile::write(const WriteFunction& write, const ByteSource& source) {
  int error = write_source(write, fd_, source);
  const int closed = ::_close(fd_);
  fd_ = -1;
  if (error == 0 && closed != 0) error = errno;
  if (error != 0) fail_to_write(target_.named, std::strerror(error));
}

int PendingFile::put_in_place(const RenameFunction& rename) {
  if (rename(temporary_.c_str(), target_.file.string().c_str()) != 0) return errno;
  placed_ = true;
  forget_temporary(temporary_);
  return 0;
}

Backup::Backup(const std::filesystem::path& file) : file_(file) {
  // A file another program holds cannot be replaced, so it needs no way
  // back; and a second name of it could not be deleted until that program
  // lets go, which would leave it behind.
  if (held_open(win32::system_path(file))) return;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporary_name(file);
    if (CreateHardLinkW(win32::system_path(win32::wide(name)).c_str(), win32::system_path(file).c_str(), nullptr)) {
      name_ = std::move(name);
      remember_temporary(name_);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return;  // no hard links here: no way back for this file
  }
}

Backup::~Backup() {
  if (name_.empty()) return;
  DeleteFileW(win32::system_path(win32::wide(name_)).c_str());
  forget_temporary(name_);
}

bool Backup::restore() {
  if (name_.empty() || system_rename(name_.c_str(), file_.string().c_str()) != 0) return false;
  forget_temporary(name_);
  name_.clear();
  return true;
}

void write_through(const OutputTarget& target, const WriteFunction&, const ByteSource&) {
  fail_to_write(target.named, "is not a regular file");
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (!is_temporary_name(it->path().filename().string()) || !it->is_regular_file(kind)) continue;
    DeleteFileW(win32::system_path(it->path()).c_str());
  }
}

}  // namespace sb
