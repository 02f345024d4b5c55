#pragma once
// A run-time failure while a description is read: a value wanted after the
// last field, a malformed number, a value too large for its field. The
// parsers turn it into the recorded code 25.

#include <stdexcept>
#include <string>

#include "model/model.h"

namespace sb {

class ReadFailure : public std::runtime_error {
 public:
  /// `line` is the 1-based line of the field at fault (0: not in a file yet);
  /// `column` to `end_column` the field on it (0: not known).
  ReadFailure(const std::string& what, int line, int column = 0, int end_column = 0)
      : std::runtime_error(what), source_(FaultSource::File::kNone, line, {}) {
    source_.column = column;
    source_.end_column = end_column;
  }
  /// 1-based line of the description where the failure arose (0: not in a file).
  int line() const { return source_.line; }
  /// The place of the failure, completed by the parser that catches it on its
  /// way out (the element being read); the file is named by the caller.
  FaultSource& source() { return source_; }
  const FaultSource& source() const { return source_; }
  /// Marks a failure that belongs to no line of the description (no line
  /// length at all): a check has nothing to leave out.
  ReadFailure& without_element() {
    in_element_ = false;
    return *this;
  }
  bool in_element() const { return in_element_; }

 private:
  FaultSource source_;
  bool in_element_ = true;
};

}  // namespace sb
