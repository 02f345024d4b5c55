#include "platform/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/folder.h"
#include "platform/input_file.h"
#include "platform/temporaries.h"

namespace sb {
namespace {

constexpr int kNameAttempts = 16;

/// A name for a temporary beside `file`, following the program's pattern.
std::string temporary_name(const std::filesystem::path& file) {
  static constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix;
  for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) suffix += kLetters[random() % kLetters.size()];
  const std::string name = "." + file.filename().string() + std::string(kTemporaryTag) + suffix;
  return (file.parent_path() / name).string();
}

/// Writes all bytes, retrying short writes; false with errno set on failure.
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

/// Hands the source's bytes to `fd`; the errno of the first failed write, or 0.
int write_source(const WriteFunction& write, int fd, const ByteSource& source) {
  int error = 0;
  source([&](std::string_view piece) {
    if (error == 0 && !write_all(write, fd, piece)) error = errno;
  });
  return error;
}

/// A replaced file keeps what its owner gave it; root can keep the owner too.
void keep_permissions(int fd, const OutputTarget& target) {
  if (target.kind != OutputTarget::Kind::kRegular) return;  // a new file has 0666 less the umask
  if (::geteuid() == 0) (void)::fchown(fd, target.owner, target.group);
  (void)::fchmod(fd, target.mode & 07777);  // after fchown, which may clear set-id bits
}

OutputTarget target_of(const std::filesystem::path& named, const std::filesystem::path& file, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) fail_to_write(named, "is a directory");
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return {named, named, OutputTarget::Kind::kThrough, st.st_mode};
  if (!S_ISREG(st.st_mode)) {
    fail_to_write(named, "is not a regular file (" + std::string(kind_of_special_file(st.st_mode)) + ")");
  }
  return {named, file, OutputTarget::Kind::kRegular, st.st_mode, st.st_uid, st.st_gid};
}

}  // namespace

long system_write(int fd, const char* data, unsigned long size) { return static_cast<long>(::write(fd, data, size)); }

int system_rename(const char* from, const char* to) { return std::rename(from, to); }

std::string failure_reason(int error) { return std::strerror(error); }

int delete_file(const std::filesystem::path& file) { return ::unlink(file.c_str()) == 0 ? 0 : errno; }

void fail_to_write(const std::filesystem::path& path, const std::string& reason) {
  throw PlatformFailure("cannot write '" + path.string() + "': " + reason);
}

OutputTarget examine_output(const std::filesystem::path& named) {
  struct stat st {};
  if (::lstat(named.c_str(), &st) != 0) return {named, named};
  if (!S_ISLNK(st.st_mode)) return target_of(named, named, st);
  // A link stays a link: what it points to is replaced (or written through).
  if (::stat(named.c_str(), &st) != 0) return {named, named};  // dangling: the link itself is replaced
  std::error_code error;
  std::filesystem::path file = std::filesystem::canonical(named, error);
  if (error) file = named;
  return target_of(named, file, st);
}

PendingFile::PendingFile(OutputTarget target) : target_(std::move(target)) {
  for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
    temporary_ = temporary_name(target_.file);
    // 0666: the umask takes away what the user wants taken for a new file.
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) throw PlatformFailure("cannot create '" + target_.named.string() + "': " + std::strerror(errno));
  remember_temporary(temporary_);
}

PendingFile::~PendingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (placed_) return;
  ::unlink(temporary_.c_str());
  forget_temporary(temporary_);
}

void PendingFile::write(const WriteFunction& write, const ByteSource& source) {
  int error = write_source(write, fd_, source);
  if (error == 0) keep_permissions(fd_, target_);
  const int closed = ::close(fd_);
  fd_ = -1;
  if (error == 0 && closed != 0) error = errno;
  if (error != 0) fail_to_write(target_.named, std::strerror(error));
}

int PendingFile::put_in_place(const RenameFunction& rename) {
  if (rename(temporary_.c_str(), target_.file.c_str()) != 0) return errno;
  placed_ = true;
  forget_temporary(temporary_);
  return 0;
}

Backup::Backup(const std::filesystem::path& file) : file_(file) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = temporary_name(file);
    if (::link(file.c_str(), name.c_str()) == 0) {
      name_ = std::move(name);
      remember_temporary(name_);
      return;
    }
    if (errno != EEXIST) return;  // no hard links here: no way back for this file
  }
}

Backup::~Backup() {
  if (name_.empty()) return;
  ::unlink(name_.c_str());
  forget_temporary(name_);
}

bool Backup::restore() {
  if (name_.empty() || std::rename(name_.c_str(), file_.c_str()) != 0) return false;
  forget_temporary(name_);
  name_.clear();
  return true;
}

void write_through(const OutputTarget& target, const WriteFunction& write, const ByteSource& source) {
  const int fd = ::open(target.file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENXIO) fail_to_write(target.named, "no process is reading the FIFO");
  if (fd < 0) fail_to_write(target.named, std::strerror(errno));
  // Opened without waiting for a reader; the writes may wait for a slow one.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int error = write_source(write, fd, source);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fail_to_write(target.named, std::strerror(error));
}

void remove_stale_temporaries(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& path = it->path();
    struct stat st {};
    if (!is_temporary_name(path.filename().string()) || ::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    ::unlink(path.c_str());
  }
}

}  // namespace sb
