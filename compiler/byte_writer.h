#pragma once
// Appends fixed-width little-endian fields to a byte string.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sb {

class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(out) {}

  void u8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void i16(std::int16_t v) { put(static_cast<std::uint16_t>(v), 2); }
  void i32(std::int32_t v) { put(static_cast<std::uint32_t>(v), 4); }
  void f64(double v) { put(std::bit_cast<std::uint64_t>(v), 8); }
  /// A 16-bit length (its low 16 bits), then the bytes.
  void text(std::string_view s) {
    i16(static_cast<std::int16_t>(static_cast<std::uint16_t>(s.size())));
    out_.append(s);
  }

 private:
  void put(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::string& out_;
};

}  // namespace sb
