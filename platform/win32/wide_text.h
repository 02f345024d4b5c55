#pragma once
// Text at the Win32 boundary: the program keeps UTF-8, the system takes and
// gives UTF-16; paths are handed over in their long form.

#include <filesystem>
#include <string>
#include <string_view>

namespace sb::win32 {

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

/// The system's text for a Win32 error code, on one line.
std::string system_message(unsigned long error);

/// The path as the wide-character calls take it: absolute, with `\`, and in
/// the `\\?\` form, so that paths longer than MAX_PATH work too.
std::wstring system_path(const std::filesystem::path& path);

}  // namespace sb::win32
