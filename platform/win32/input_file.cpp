/*
 * Reads input files on Windows and answers questions about them. Both checkers first reject names
 * Windows reserves, missing paths and directories; `input_problem` returns that reason as text,
 * while `read_regular_file` throws it as PlatformFailure. The reader then refuses anything not on
 * disk, sizes a buffer from the file size and reads until ReadFile returns zero bytes, with
 * `largest` bounding both the announced size and what was actually read. `same_file` compares
 * volume serial and file index, and falls back to comparing absolute, upper-cased paths when
 * either file cannot be opened or queried.
 */
#include "platform/input_file.h"

#include <algorithm>
#include <cwctype>
#include <sys/stat.h>
#include <windows.h>

#include "platform/folder.h"
#include "platform/win32/wide_text.h"
#include "platform/windows_names.h"

namespace sb {
namespace {

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& reason) {
  throw PlatformFailure("cannot read '" + path.string() + "': " + reason);
}

/// Closes the handle however the reading ends.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

HANDLE open_for_reading(const std::filesystem::path& path) {
  return CreateFileW(win32::system_path(path).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

/// The path made absolute and normal, in one case: Windows names are not
/// told apart by case.
std::wstring absolute_form(const std::filesystem::path& p) {
  std::error_code error;
  // weakly_canonical resolves the part of the path that exists; if it fails, the plain absolute
  // path with `.` and `..` removed is used instead.
  std::filesystem::path full = std::filesystem::weakly_canonical(p, error);
  if (error) full = std::filesystem::absolute(p, error).lexically_normal();
  std::wstring text = full.make_preferred().native();
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

}  // namespace

std::string_view kind_of_special_file(unsigned mode) {
  if ((mode & _S_IFMT) == _S_IFDIR) return "a directory";
  if ((mode & _S_IFMT) == _S_IFIFO) return "a pipe";
  if ((mode & _S_IFMT) == _S_IFCHR) return "a device";
  return "a special file";
}

std::optional<std::string> input_problem(const std::filesystem::path& path) {
  const std::string what = "cannot read '" + path.string() + "': ";
  if (const std::string fault = windows_name_fault(path.filename().string()); !fault.empty()) return what + fault;
  const DWORD attributes = GetFileAttributesW(win32::system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return what + win32::system_message(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return what + "is a directory";
  return std::nullopt;
}

std::string read_regular_file(const std::filesystem::path& path, std::size_t largest, std::string_view what) {
  if (const std::string fault = windows_name_fault(path.filename().string()); !fault.empty()) refuse(path, fault);
  const DWORD attributes = GetFileAttributesW(win32::system_path(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) refuse(path, win32::system_message(GetLastError()));
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) refuse(path, "is a directory");
  const Handle in{open_for_reading(path)};
  if (in.h == INVALID_HANDLE_VALUE) refuse(path, win32::system_message(GetLastError()));
  // Rejects consoles, pipes and other character devices that passed the attribute check, since
  // GetFileType reports them as something other than disk.
  if (GetFileType(in.h) != FILE_TYPE_DISK) refuse(path, "is not a regular file (a device or a pipe)");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(in.h, &size)) refuse(path, win32::system_message(GetLastError()));
  const auto too_large = [&](unsigned long long n) {
    refuse(path, "holds " + std::to_string(n) + " bytes, more than the " + std::to_string(largest) + " bytes of " +
                     std::string(what));
  };
  if (static_cast<unsigned long long>(size.QuadPart) > largest) too_large(static_cast<unsigned long long>(size.QuadPart));

  // Sized to the announced length so that a file that does not change is read without growing the
  // buffer; the loop still reads until a zero-byte result, so growth is caught.
  std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) {
      if (used > largest) too_large(used);  // the file grew while it was read
      // Grows by half, at least 4096 bytes: a full 100-byte buffer becomes 4196, a full 10000-byte
      // one 15000.
      bytes.resize(used + std::max<std::size_t>(4096, used / 2));
    }
    // ReadFile takes a DWORD length, so each request is capped at 1 GiB and the cast cannot
    // truncate.
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - used, 1U << 30));
    DWORD n = 0;
    if (!ReadFile(in.h, bytes.data() + used, ask, &n, nullptr)) refuse(path, win32::system_message(GetLastError()));
    if (n == 0) break;
    used += n;
  }
  // Checked again because the loop only tests the limit when the buffer is full; growth that stops
  // short of that is caught here.
  if (used > largest) too_large(used);
  bytes.resize(used);
  return bytes;
}

bool is_regular_file_at(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(win32::system_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  const Handle ha{open_for_reading(a)};
  const Handle hb{open_for_reading(b)};
  BY_HANDLE_FILE_INFORMATION ia{};
  BY_HANDLE_FILE_INFORMATION ib{};
  if (ha.h != INVALID_HANDLE_VALUE && hb.h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(ha.h, &ia) &&
      GetFileInformationByHandle(hb.h, &ib)) {
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
  }
  return absolute_form(a) == absolute_form(b);
}

}  // namespace sb
