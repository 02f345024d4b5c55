#pragma once
// Reading a descriptor (standard input, a pipe) with a time limit, for a
// program that answers messages and has work of its own due at set times.

#include <chrono>
#include <optional>
#include <string>

namespace sb {

/// What one wait for input brought.
struct InputChunk {
  enum class Kind { kBytes, kTimeout, kEnd };
  Kind kind = Kind::kEnd;
  std::string bytes;  ///< for kBytes
};

/// Waits until `fd` has bytes or `timeout` passes (none: waits without end),
/// then reads what is there. The end of the input and a read error are kEnd.
InputChunk read_available(int fd, std::optional<std::chrono::milliseconds> timeout);

}  // namespace sb
