/*
 * Copies, moves and grows ByteRoom: appends write into the space room_for returns and then bump
 * the size, and regrow moves the bytes into a larger block from the same resource and frees the
 * old one.
 */
#include "model/byte_room.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace sb {

// A copy takes the default resource, not the other's, and holds only the other's bytes.
ByteRoom::ByteRoom(const ByteRoom& other) : memory_(std::pmr::get_default_resource()) { append(other.view()); }

ByteRoom::ByteRoom(ByteRoom&& other) noexcept
    : memory_(other.memory_),
      data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteRoom& ByteRoom::operator=(const ByteRoom& other) {
  if (this != &other) {
    clear();
    append(other.view());
  }
  return *this;
}

ByteRoom& ByteRoom::operator=(ByteRoom&& other) noexcept {
  if (this != &other) {
    // The old block goes back to the resource that gave it before this one adopts the other's
    // resource.
    release();
    memory_ = other.memory_;
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

void ByteRoom::append(std::string_view bytes) {
  if (bytes.empty()) return;
  std::memcpy(room_for(bytes.size()), bytes.data(), bytes.size());
  size_ += bytes.size();
}

void ByteRoom::append_zeros(std::size_t count) {
  if (count == 0) return;
  std::memset(room_for(count), 0, count);
  size_ += count;
}

void ByteRoom::regrow(std::size_t wanted) {
  // Doubling keeps a run of appends linear when nothing was reserved.
  const std::size_t capacity = std::max(wanted, 2 * capacity_);
  auto* data = static_cast<char*>(memory_->allocate(capacity, 1));
  if (size_ > 0) std::memcpy(data, data_, size_);
  release();
  data_ = data;
  capacity_ = capacity;
}

void ByteRoom::release() {
  if (data_ != nullptr) memory_->deallocate(data_, capacity_, 1);
  data_ = nullptr;
  capacity_ = 0;
}

}  // namespace sb
