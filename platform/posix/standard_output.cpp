#include "platform/standard_output.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ostream>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/exit_status.h"

namespace sb {
namespace {

bool is_closed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

/// Puts /dev/null on a closed descriptor 0, 1 or 2; true when it was closed.
bool fill_if_closed(int fd) {
  if (!is_closed(fd)) return false;
  const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
  if (null >= 0 && null != fd) {
    ::dup2(null, fd);
    ::close(null);
  }
  return true;
}

}  // namespace

/// Buffers the bytes and writes them to the descriptor, keeping the errno of
/// the first write that failed; after that every byte is refused.
class StandardOutput::Buffer : public std::streambuf {
 public:
  Buffer(int fd, bool closed) : fd_(fd), closed_(closed) { setp(space_, space_ + sizeof space_); }
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return drain() ? 0 : -1; }

 private:
  bool drain() {
    const char* p = pbase();
    if (closed_ && p < pptr()) error_ = EBADF;
    while (error_ == 0 && p < pptr()) {
      const ssize_t n = ::write(fd_, p, static_cast<std::size_t>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) error_ = n < 0 ? errno : EIO;
      if (n > 0) p += n;
    }
    setp(space_, space_ + sizeof space_);
    return error_ == 0;
  }

  int fd_;
  bool closed_;    ///< the descriptor was closed when the program started
  int error_ = 0;  ///< 0 while every write went through
  char space_[64 * 1024];
};

StandardOutput::StandardOutput() {
  fill_if_closed(STDIN_FILENO);
  const bool closed = fill_if_closed(STDOUT_FILENO);
  fill_if_closed(STDERR_FILENO);
  buffer_ = std::make_unique<Buffer>(STDOUT_FILENO, closed);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

StandardOutput::~StandardOutput() = default;

std::ostream& StandardOutput::stream() { return *stream_; }

int StandardOutput::finish(std::ostream& err, int status, int failure_status) {
  stream_->flush();
  if (buffer_->error() == 0 && stream_->good()) return status;
  err << "scenario_builder: cannot write to standard output: "
      << std::strerror(buffer_->error() ? buffer_->error() : EIO) << std::endl;
  return failure_status;
}

bool is_standard_output(const std::filesystem::path& path) {
  struct stat file {};
  struct stat out {};
  if (::stat(path.c_str(), &file) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return false;
  return file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

}  // namespace sb
