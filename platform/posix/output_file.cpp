#include "platform/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_calls.h"
#include "platform/input_file.h"

namespace sb {
namespace {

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

CreatedFile create_new_file(const std::string& path) {
  // 0666: the umask takes away what the user wants taken for a new file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) return {fd, false, {}};
  return {-1, errno == EEXIST, std::strerror(errno)};
}

int close_file(int fd) { return ::close(fd) == 0 ? 0 : errno; }

void keep_file_permissions(int fd, const OutputTarget& target) {
  if (target.kind != OutputTarget::Kind::kRegular) return;  // a new file has 0666 less the umask
  if (::geteuid() == 0) (void)::fchown(fd, target.owner, target.group);
  (void)::fchmod(fd, target.mode & 07777);  // after fchown, which may clear set-id bits
}

SecondName make_second_name(const std::filesystem::path& file, const std::string& name) {
  if (::link(file.c_str(), name.c_str()) == 0) return SecondName::kMade;
  return errno == EEXIST ? SecondName::kNameTaken : SecondName::kNotPossible;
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

void write_through(const OutputTarget& target, const WriteFunction& write, const ByteSource& source) {
  const int fd = ::open(target.file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENXIO) fail_to_write(target.named, "no process is reading the FIFO");
  if (fd < 0) fail_to_write(target.named, std::strerror(errno));
  // Opened without waiting for a reader; the writes may wait for a slow one.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int error = write_source_to(write, fd, source);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fail_to_write(target.named, std::strerror(error));
}

}  // namespace sb
