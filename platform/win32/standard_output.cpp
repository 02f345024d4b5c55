#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <ostream>
#include <streambuf>
#include <string>
#include <windows.h>

#include "platform/exit_status.h"
#include "platform/win32/wide_text.h"

namespace sb {
namespace {

bool is_closed(int fd) {
  const intptr_t h = _get_osfhandle(fd);
  return h == -1 || h == -2;
}

bool fill_if_closed(int fd) {
  if (!is_closed(fd)) return false;
  const int null = ::_wopen(L"NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
  if (null >= 0 && null != fd) {
    ::_dup2(null, fd);
    ::_close(null);
  }
  return true;
}

/// Colour through escape sequences, where the console has them.
void enable_escape_sequences(DWORD which) {
  HANDLE h = GetStdHandle(which);
  DWORD mode = 0;
  if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
    SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

}  // namespace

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
      const int n = ::_write(fd_, p, static_cast<unsigned>(pptr() - p));
      if (n <= 0) error_ = n < 0 ? errno : EIO;
      if (n > 0) p += n;
    }
    setp(space_, space_ + sizeof space_);
    return error_ == 0;
  }

  int fd_;
  bool closed_;
  int error_ = 0;
  char space_[64 * 1024];
};

StandardOutput::StandardOutput() {
  fill_if_closed(0);
  const bool closed = fill_if_closed(1);
  fill_if_closed(2);
  // Bytes as on every other system: the reports, the language server's
  // frames and the diagnostics gain no CR.
  ::_setmode(0, _O_BINARY);
  ::_setmode(1, _O_BINARY);
  ::_setmode(2, _O_BINARY);
  console_code_page_ = GetConsoleOutputCP();
  if (console_code_page_ != 0) SetConsoleOutputCP(CP_UTF8);
  enable_escape_sequences(STD_OUTPUT_HANDLE);
  enable_escape_sequences(STD_ERROR_HANDLE);
  buffer_ = std::make_unique<Buffer>(1, closed);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

StandardOutput::~StandardOutput() {
  if (console_code_page_ != 0) SetConsoleOutputCP(console_code_page_);
}

std::ostream& StandardOutput::stream() { return *stream_; }

int StandardOutput::finish(std::ostream& err, int status) {
  stream_->flush();
  if (buffer_->error() == 0 && stream_->good()) return status;
  err << "scenario_builder: cannot write to standard output: "
      << std::strerror(buffer_->error() ? buffer_->error() : EIO) << std::endl;
  return kExitFatal;
}

bool is_standard_output(const std::filesystem::path& path) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE file = CreateFileW(win32::system_path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  const bool same = GetFileInformationByHandle(file, &a) && GetFileInformationByHandle(out, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(file);
  return same;
}

}  // namespace sb
