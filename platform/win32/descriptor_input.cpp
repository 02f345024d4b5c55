#include "platform/descriptor_input.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <io.h>
#include <mutex>
#include <thread>
#include <utility>
#include <windows.h>

namespace sb {
namespace {

InputChunk read_some(HANDLE h, DWORD most) {
  std::string bytes(std::max<DWORD>(most, 1), '\0');
  DWORD n = 0;
  if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0) {
    return {InputChunk::Kind::kEnd, {}};
  }
  bytes.resize(n);
  return {InputChunk::Kind::kBytes, std::move(bytes)};
}

constexpr DWORD kInputChunk = 65536;

}  // namespace

// A pipe cannot be waited on with a limit (and one that Wine hands over from
// a POSIX parent cannot even be looked into): a thread reads it, blocking, and
// queues what came. The thread holds its own share of the queue, so the input
// may be dropped while a read is still pending; it ends with the pipe.
struct DescriptorInput::Reader {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<InputChunk> chunks;
  bool ended = false;
};

DescriptorInput::DescriptorInput(int fd) : fd_(fd) {}
DescriptorInput::~DescriptorInput() = default;

InputChunk DescriptorInput::read_available(std::optional<std::chrono::milliseconds> timeout) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  if (handle == INVALID_HANDLE_VALUE) return {InputChunk::Kind::kEnd, {}};
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_CHAR) {
    const DWORD wait = timeout ? static_cast<DWORD>(std::clamp<long long>(timeout->count(), 0, 3600000)) : INFINITE;
    if (WaitForSingleObject(handle, wait) == WAIT_TIMEOUT) return {InputChunk::Kind::kTimeout, {}};
    return read_some(handle, kInputChunk);
  }
  if (type != FILE_TYPE_PIPE) return read_some(handle, kInputChunk);  // a file: never waits

  if (!reader_) {
    reader_ = std::make_shared<Reader>();
    std::thread([handle, reader = reader_] {
      for (;;) {
        InputChunk chunk = read_some(handle, kInputChunk);
        const bool end = chunk.kind == InputChunk::Kind::kEnd;
        {
          std::lock_guard lock(reader->mutex);
          if (end) {
            reader->ended = true;
          } else {
            reader->chunks.push_back(std::move(chunk));
          }
        }
        reader->arrived.notify_all();
        if (end) return;
      }
    }).detach();
  }
  std::unique_lock lock(reader_->mutex);
  const auto ready = [&] { return !reader_->chunks.empty() || reader_->ended; };
  if (timeout) {
    if (!reader_->arrived.wait_for(lock, std::max(*timeout, std::chrono::milliseconds(0)), ready)) {
      return {InputChunk::Kind::kTimeout, {}};
    }
  } else {
    reader_->arrived.wait(lock, ready);
  }
  if (reader_->chunks.empty()) return {InputChunk::Kind::kEnd, {}};
  InputChunk chunk = std::move(reader_->chunks.front());
  reader_->chunks.pop_front();
  return chunk;
}

}  // namespace sb
