/*
 * Converts text between the program's UTF-8 and the UTF-16 the Win32 calls take, turns system
 * error codes into one line of English text, and rewrites paths into the `\\?\` long form.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace sb::win32 {

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // The first call, with no buffer, asks for the length in wide characters; the second fills
  // exactly that many.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string system_message(unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                                 nullptr, error, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
                                 reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n > 0 ? utf8(std::wstring_view(buffer, n)) : std::string();
  if (buffer) LocalFree(buffer);
  // Trailing spaces, dots and line ends are stripped so that the text ends without punctuation or
  // a line break.
  while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == '\r' || text.back() == '\n')) {
    text.pop_back();
  }
  // When the system has no text, an unknown code such as 12345 gives "Windows error 12345".
  if (text.empty()) text = "Windows error " + std::to_string(error);
  return text;
}

std::wstring system_path(const std::filesystem::path& path) {
  std::wstring text = path.native();
  // Paths already in the device or long form pass through unchanged.
  if (text.rfind(L"\\\\?\\", 0) == 0 || text.rfind(L"\\\\.\\", 0) == 0) return text;
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(path, error);
  if (error) return text;
  // The long form takes the path as it stands: no `.`, `..` or `/` is resolved.
  text = full.lexically_normal().make_preferred().native();
  // A UNC path `\\server\share\x` becomes `\\?\UNC\server\share\x`.
  if (text.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + text.substr(2);
  if (text.size() >= 2 && text[1] == L':') return L"\\\\?\\" + text;
  return text;
}

}  // namespace sb::win32
