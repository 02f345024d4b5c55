#pragma once
// Reads fixed-width little-endian fields: the inverse of ByteWriter. Every
// read first checks that its bytes are there, so a damaged file is refused
// with a message and never read out of range.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace sb {

/// A binary scenario file that cannot be decoded. what() is one line:
/// "FILE: at offset N: expected ..., found ...".
class DecodeError : public std::runtime_error {
 public:
  DecodeError(const std::string& file, std::size_t offset, const std::string& expected, const std::string& found)
      : std::runtime_error(file + ": at offset " + std::to_string(offset) + ": expected " + expected + ", found " +
                           found),
        file_(file),
        offset_(offset) {}
  const std::string& file() const { return file_; }
  std::size_t offset() const { return offset_; }

 private:
  std::string file_;
  std::size_t offset_;
};

/// Reads fixed-width little-endian fields from a byte string; every read
/// first checks that the bytes are there. The record being read names the
/// place in a refusal.
class ByteReader {
 public:
  ByteReader(std::string_view bytes, const std::string& file) : bytes_(bytes), file_(file) {}

  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return bytes_.size() - pos_; }
  void set_record(std::string record) { record_ = std::move(record); }

  std::uint8_t u8(const char* what) { return static_cast<std::uint8_t>(take(1, what)); }
  std::int16_t i16(const char* what) { return static_cast<std::int16_t>(take(2, what)); }
  std::int32_t i32(const char* what) { return static_cast<std::int32_t>(take(4, what)); }
  double f64(const char* what) { return std::bit_cast<double>(take(8, what)); }
  std::string text(std::size_t n, const char* what) {
    need(n, what);
    std::string s(bytes_.substr(pos_, n));
    pos_ += n;
    return s;
  }

  [[noreturn]] void fail(std::size_t offset, const std::string& expected, const std::string& found) const {
    throw DecodeError(file_, offset, expected, found);
  }

 private:
  void need(std::size_t n, const char* what) const {
    if (remaining() >= n) return;
    std::string field = what;
    if (!record_.empty()) field += " of " + record_;
    fail(pos_, std::to_string(n) + " bytes (" + field + ")", std::to_string(remaining()));
  }
  std::uint64_t take(int n, const char* what) {
    need(static_cast<std::size_t>(n), what);
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= std::uint64_t{static_cast<unsigned char>(bytes_[pos_ + i])} << (8 * i);
    pos_ += static_cast<std::size_t>(n);
    return v;
  }

  std::string_view bytes_;
  const std::string& file_;
  std::string record_;
  std::size_t pos_ = 0;
};

}  // namespace sb
