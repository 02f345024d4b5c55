#include "platform/folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace sb {
namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& file, int error) {
  throw PlatformFailure("cannot " + what + " '" + file.string() + "': " + std::strerror(error));
}

long system_write(int fd, const char* data, unsigned long size) { return static_cast<long>(::write(fd, data, size)); }

/// Writes all bytes, retrying short writes; false with errno set on failure.
bool write_all(const WriteFunction& write, int fd, std::string_view bytes) {
  const char* p = bytes.data();
  unsigned long left = bytes.size();
  while (left > 0) {
    long n = write(fd, p, left);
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

}  // namespace

DiskFolder::DiskFolder(std::filesystem::path path, WriteFunction write)
    : path_(std::move(path)), write_(write ? std::move(write) : WriteFunction(system_write)) {}

bool DiskFolder::exists(const std::string& name) const {
  struct stat st {};
  return ::stat(path_of(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> DiskFolder::read(const std::string& name) const {
  const auto file = path_of(name);
  if (!exists(name)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) fail("read", file, errno);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) fail("read", file, errno);
  return std::move(bytes).str();
}

void DiskFolder::remove(const std::string& name) {
  const auto file = path_of(name);
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) fail("delete", file, errno);
}

void Folder::replace_from(const std::string& name, const ByteSource& source) {
  std::string bytes;
  source([&bytes](std::string_view piece) { bytes.append(piece); });
  replace(name, bytes);
}

void DiskFolder::replace(const std::string& name, std::string_view bytes) {
  replace_from(name, [bytes](const ByteSink& sink) { sink(bytes); });
}

void DiskFolder::replace_from(const std::string& name, const ByteSource& source) {
  const auto file = path_of(name);
  // The temporary file lives in the same folder so that the rename is atomic.
  std::string temp = (path_ / ("." + name + ".XXXXXX")).string();
  int fd = ::mkstemp(temp.data());
  if (fd < 0) fail("create", file, errno);
  bool ok = true;
  int error = 0;
  try {
    source([&](std::string_view piece) {
      if (ok && !write_all(write_, fd, piece)) {
        ok = false;
        error = errno;
      }
    });
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) ::chmod(temp.c_str(), 0644);
  if (ok && ::rename(temp.c_str(), file.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    fail("write", file, error);
  }
}

bool MemoryFolder::exists(const std::string& name) const { return files_.count(name) != 0; }

std::optional<std::string> MemoryFolder::read(const std::string& name) const {
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void MemoryFolder::remove(const std::string& name) { files_.erase(name); }

void MemoryFolder::replace(const std::string& name, std::string_view bytes) {
  files_[name] = std::string(bytes);
  write_order_.erase(std::remove(write_order_.begin(), write_order_.end(), name), write_order_.end());
  write_order_.push_back(name);
}

}  // namespace sb
