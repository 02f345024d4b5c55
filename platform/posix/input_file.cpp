#include "platform/input_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder.h"

namespace sb {
namespace {

[[noreturn]] void refuse(const std::filesystem::path& path, const std::string& reason) {
  throw PlatformFailure("cannot read '" + path.string() + "': " + reason);
}

/// The reason a file of this mode is not read, or "" for a regular file.
std::string not_readable(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "is a directory";
  return "is not a regular file (" + std::string(kind_of_special_file(mode)) + ")";
}

/// Closes the descriptor however the reading ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

/// The path made absolute and normal, its links resolved as far as they exist.
std::filesystem::path absolute_form(const std::filesystem::path& p) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::weakly_canonical(p, error);
  if (error) full = std::filesystem::absolute(p, error).lexically_normal();
  return full;
}

}  // namespace

std::string_view kind_of_special_file(unsigned mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

std::optional<std::string> input_problem(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "cannot read '" + path.string() + "': " + std::strerror(errno);
  if (const std::string reason = not_readable(st.st_mode); !reason.empty()) {
    return "cannot read '" + path.string() + "': " + reason;
  }
  return std::nullopt;
}

std::string read_regular_file(const std::filesystem::path& path, std::size_t largest, std::string_view what) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) refuse(path, std::strerror(errno));
  if (const std::string reason = not_readable(st.st_mode); !reason.empty()) refuse(path, reason);
  // Not blocking: should a FIFO have taken the file's place meanwhile, the
  // open does not wait for a writer, and the check below refuses it.
  const Descriptor in{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (in.fd < 0) refuse(path, std::strerror(errno));
  if (::fstat(in.fd, &st) != 0) refuse(path, std::strerror(errno));
  if (const std::string reason = not_readable(st.st_mode); !reason.empty()) refuse(path, reason);
  const auto too_large = [&](std::size_t size) {
    refuse(path, "holds " + std::to_string(size) + " bytes, more than the " + std::to_string(largest) + " bytes of " +
                     std::string(what));
  };
  const auto size = static_cast<std::size_t>(st.st_size);
  if (size > largest) too_large(size);

  // Read through a small buffer into room reserved, never zero-filled: the
  // largest line image is 20 MB, and filling it first cost a pass over it.
  std::string bytes;
  bytes.reserve(size);
  std::array<char, 64 * 1024> chunk;
  std::size_t used = 0;
  for (;;) {
    const ssize_t n = ::read(in.fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) refuse(path, std::strerror(errno));
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > largest) too_large(used);  // the file grew while it was read
    bytes.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return bytes;
}

bool is_regular_file_at(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {};
  struct stat sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return absolute_form(a) == absolute_form(b);
}

}  // namespace sb
