/*
 * Reads whatever a descriptor has ready, waiting at most the given time with poll, in chunks of up
 * to 64 KiB, and reports a timeout, bytes, or the end.
 */
#include "platform/descriptor_input.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace sb {

// poll() waits on any descriptor with a limit: no reading thread is needed.
struct DescriptorInput::Reader {};

DescriptorInput::DescriptorInput(int fd) : fd_(fd) {}
DescriptorInput::~DescriptorInput() = default;

InputChunk DescriptorInput::read_available(std::optional<std::chrono::milliseconds> timeout) {
  pollfd watched{fd_, POLLIN, 0};
  // No timeout gives -1, a wait without limit; a given timeout is clamped to between 0 and 3600000
  // ms, one hour.
  const int wait_ms =
      timeout ? static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(timeout->count(), 0, 3600000)) : -1;
  int ready = 0;
  do {
    ready = ::poll(&watched, 1, wait_ms);
  } while (ready < 0 && errno == EINTR);
  // A poll failure other than a signal ends the input as end of file does.
  if (ready < 0) return {InputChunk::Kind::kEnd, {}};
  if (ready == 0) return {InputChunk::Kind::kTimeout, {}};
  char buffer[65536];
  ssize_t n = 0;
  do {
    n = ::read(fd_, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return {InputChunk::Kind::kEnd, {}};
  return {InputChunk::Kind::kBytes, std::string(buffer, static_cast<std::size_t>(n))};
}

}  // namespace sb
