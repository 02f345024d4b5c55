#pragma once
// Reading a descriptor (standard input, a pipe) with a time limit, for a
// program that answers messages and has work of its own due at set times.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace sb {

/// What one wait for input brought.
struct InputChunk {
  enum class Kind { kBytes, kTimeout, kEnd };
  Kind kind = Kind::kEnd;
  std::string bytes;  ///< for kBytes
};

/// One descriptor read with time limits. Where the system cannot wait on the
/// descriptor with a limit (a pipe on Windows), a thread of its own reads it
/// and hands over what came.
class DescriptorInput {
 public:
  explicit DescriptorInput(int fd);
  ~DescriptorInput();
  DescriptorInput(const DescriptorInput&) = delete;
  DescriptorInput& operator=(const DescriptorInput&) = delete;

  /// Waits until the descriptor has bytes or `timeout` passes (none: waits
  /// without end), then gives what is there. The end of the input and a read
  /// error are kEnd, and stay so.
  InputChunk read_available(std::optional<std::chrono::milliseconds> timeout);

 private:
  struct Reader;
  int fd_;
  std::shared_ptr<Reader> reader_;  ///< only where a thread reads
};

}  // namespace sb
