/*
 * Standard output goes through a 64 KiB stream buffer that writes to descriptor 1 itself and keeps
 * the errno of the first failed write. finish() flushes and turns any such failure into one line
 * on err and the failure status. The constructor readies the standard descriptors first, so the
 * buffer already knows whether standard output was closed at start.
 */
#include "platform/standard_output.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "platform/output_file.h"
#include "platform/standard_streams.h"

namespace sb {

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
    // A descriptor closed at start now holds /dev/null, where writes would succeed, so pending
    // bytes fail with EBADF instead.
    if (closed_ && p < pptr()) error_ = EBADF;
    while (error_ == 0 && p < pptr()) {
      const long n = system_write(fd_, p, static_cast<unsigned long>(pptr() - p));
      if (n < 0 && errno == EINTR) continue;
      // A write of zero bytes would repeat forever, so it counts as EIO and ends the loop.
      if (n <= 0) error_ = n < 0 ? errno : EIO;
      if (n > 0) p += n;
    }
    // The buffer is emptied even after a failure, so later bytes are dropped rather than piling
    // up.
    setp(space_, space_ + sizeof space_);
    return error_ == 0;
  }

  int fd_;
  bool closed_;    ///< the descriptor was closed when the program started
  int error_ = 0;  ///< 0 while every write went through
  char space_[64 * 1024];
};

StandardOutput::StandardOutput() {
  const StandardStreams streams = prepare_standard_streams();
  console_code_page_ = streams.console_code_page;
  buffer_ = std::make_unique<Buffer>(1, streams.output_closed);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

StandardOutput::~StandardOutput() {
  restore_standard_streams({false, console_code_page_});
}

std::ostream& StandardOutput::stream() { return *stream_; }

int StandardOutput::finish(std::ostream& err, int status, int failure_status) {
  stream_->flush();
  if (buffer_->error() == 0 && stream_->good()) return status;
  err << "scenario_builder: cannot write to standard output: "
      << std::strerror(buffer_->error() ? buffer_->error() : EIO) << std::endl;
  return failure_status;
}

}  // namespace sb
