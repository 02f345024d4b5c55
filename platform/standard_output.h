#pragma once
// Standard output as the commands write their reports to it: a report that
// could not be written is a failure, not a success.

#include <filesystem>
#include <iosfwd>
#include <memory>

namespace sb {

/// The program's standard output, written straight to its descriptor so that
/// the reason of a failed write is kept. When the program was started with
/// standard input, output or error closed, /dev/null takes the closed
/// descriptor, so that no file the program opens lands there; writes to a
/// closed standard output then fail with "Bad file descriptor". On Windows
/// the standard streams are binary (no CR is added) and a console shows
/// UTF-8 and colour sequences while the object lives.
class StandardOutput {
 public:
  StandardOutput();
  ~StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  std::ostream& stream();

  /// Flushes the stream. When anything written to it did not reach its
  /// destination, says so in one line on `err` and returns `failure_status`;
  /// else returns `status`.
  int finish(std::ostream& err, int status, int failure_status = 1);

 private:
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
  unsigned console_code_page_ = 0;  ///< Windows: the console's code page before, to give back
};

/// True when `path` is the file, pipe or terminal that standard output is.
bool is_standard_output(const std::filesystem::path& path);

}  // namespace sb
