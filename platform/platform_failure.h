#pragma once
// The one error of the system's side that reaches the author as a message.

#include <stdexcept>

namespace sb {

/// A file that could not be created, written, renamed, read or deleted.
/// what() is one line naming the file and the system's reason.
class PlatformFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace sb
