#pragma once
// Reading an input file safely, and telling when two paths name one file.

#include <cstddef>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace sb {

/// What a file that is not a regular file is, for a message: "a directory",
/// "a FIFO", "a character device", "a block device", "a socket".
std::string_view kind_of_special_file(unsigned mode);

/// The whole content of a regular file of at most `largest` bytes. Throws
/// PlatformFailure, one line naming the file and what is wrong with it: it is
/// missing or unreadable, it is a directory, it is not a regular file (a FIFO,
/// a device, a socket: those are never read, so an input never blocks or runs
/// on without end), or it holds more than `largest` bytes (`what` names the
/// kind of file that has that limit).
std::string read_regular_file(const std::filesystem::path& path,
                              std::size_t largest = std::numeric_limits<std::size_t>::max(),
                              std::string_view what = "such a file");

/// Why `path` could not be read as an input, in the words read_regular_file
/// would use ("cannot read 'x': No such file or directory", a directory, a
/// FIFO …), without reading it; nothing when it is a regular file.
std::optional<std::string> input_problem(const std::filesystem::path& path);

/// True when `a` and `b` are the same file: the same device and inode when
/// both exist (links included), else the same path once made absolute.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace sb
