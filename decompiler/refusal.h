#pragma once
// A scenario the decompiler will not turn into texts. Raised inside the
// decompiler and turned into a refusal at its entry point; what() is one line.

#include <stdexcept>
#include <string>

namespace sb::decompiler {

/// The files cannot be decompiled; what() says why, in one line.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Refuses with `reason` unless `holds`.
inline void require(bool holds, const std::string& reason) {
  if (!holds) throw Refusal(reason);
}

}  // namespace sb::decompiler
