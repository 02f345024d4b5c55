#pragma once
// `errore`: the one way the build shows a fatal fault and ends.

#include <stdexcept>
#include <string>

namespace sb {

/// Raised by `errore`; the driver shows " Errore n. " + number and ends the run.
class FatalError : public std::runtime_error {
 public:
  explicit FatalError(const std::string& number) : std::runtime_error(" Errore n. " + number), number_(number) {}
  /// The error number as decimal digits.
  const std::string& number() const { return number_; }

 private:
  std::string number_;
};

/// Shows the fatal fault `a` (decimal digits, no blanks) and ends the build at once.
[[noreturn]] inline void errore(const std::string& a) { throw FatalError(a); }

}  // namespace sb
