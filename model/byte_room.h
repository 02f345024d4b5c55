#pragma once
// Bytes appended into room taken once, without filling the room first.

#include <cstddef>
#include <memory_resource>
#include <string_view>

namespace sb {

/// A growing run of bytes on a memory resource. Unlike a string, the room
/// reserved is not filled before it is written: a route plan writes each of
/// its twenty million bytes once, straight where it is kept.
class ByteRoom {
 public:
  explicit ByteRoom(std::pmr::memory_resource* memory = std::pmr::get_default_resource()) : memory_(memory) {}
  ByteRoom(const ByteRoom& other);
  ByteRoom(ByteRoom&& other) noexcept;
  ByteRoom& operator=(const ByteRoom& other);
  ByteRoom& operator=(ByteRoom&& other) noexcept;
  ~ByteRoom() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  char* data() { return data_; }
  const char* data() const { return data_; }
  std::string_view view() const { return {data_, size_}; }

  /// Room for `bytes` bytes in all, taken now.
  void reserve(std::size_t bytes) {
    if (bytes > capacity_) regrow(bytes);
  }
  /// Room for `bytes` more bytes after the end; write them, then grow() by
  /// as many as were written.
  char* room_for(std::size_t bytes) {
    if (capacity_ - size_ < bytes) regrow(size_ + bytes);
    return data_ + size_;
  }
  void grow(std::size_t bytes) { size_ += bytes; }
  void append(std::string_view bytes);
  void append_zeros(std::size_t count);
  /// Keeps the first `bytes` bytes (bytes <= size()).
  void shrink_to(std::size_t bytes) { size_ = bytes; }
  void clear() { size_ = 0; }

 private:
  /// Moves the bytes into room for at least `wanted` bytes.
  void regrow(std::size_t wanted);
  void release();

  std::pmr::memory_resource* memory_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace sb
