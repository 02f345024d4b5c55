#pragma once
// A run-time failure while a description is read: a value wanted after the
// last field, a malformed number, a value too large for its field. The
// parsers turn it into the recorded code 25.

#include <stdexcept>
#include <string>

namespace sb {

class ReadFailure : public std::runtime_error {
 public:
  ReadFailure(const std::string& what, int line) : std::runtime_error(what), line_(line) {}
  /// 1-based line of the description where the failure arose (0: not in a file).
  int line() const { return line_; }

 private:
  int line_;
};

}  // namespace sb
