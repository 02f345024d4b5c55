#pragma once
// Writes fixed-width little-endian fields into a buffer sized beforehand.

#include <bit>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sb {

class ByteWriter {
 public:
  /// Writes into `out`, which must already have its final size.
  explicit ByteWriter(std::string& out) : p_(out.data()), end_(out.data() + out.size()) {}
  ByteWriter(char* begin, std::size_t size) : p_(begin), end_(begin + size) {}

  void u8(std::uint8_t v) { put(v, 1); }
  void i16(std::int16_t v) { put(static_cast<std::uint16_t>(v), 2); }
  void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v), 4); }
  void f64(double v) { put(std::bit_cast<std::uint64_t>(v), 8); }
  /// A 16-bit length (its low 16 bits), then the bytes.
  void text(std::string_view s) {
    i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(s.size())));
    reserve(s.size());
    std::memcpy(p_, s.data(), s.size());
    p_ += s.size();
  }
  bool full() const { return p_ == end_; }

 private:
  void reserve(std::size_t n) const {
    if (static_cast<std::size_t>(end_ - p_) < n) throw std::logic_error("binary record larger than measured");
  }
  void put(std::uint64_t v, int bytes) {
    reserve(static_cast<std::size_t>(bytes));
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p_, &v, static_cast<std::size_t>(bytes));  // the low bytes, already in file order
    } else {
      for (int i = 0; i < bytes; ++i) p_[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    p_ += bytes;
  }
  char* p_;
  char* end_;
};

}  // namespace sb
