#pragma once
// The command line and the paths named on it, as UTF-8 text.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

/// The program's arguments in UTF-8, the program's name first. On Windows
/// they are read wide from the system, whatever the console's code page.
std::vector<std::string> program_arguments(int argc, char** argv);

/// The path that a UTF-8 text names (on Windows a plain std::string would be
/// read in the C library's code page, not in UTF-8).
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace sb
