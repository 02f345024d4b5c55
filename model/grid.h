#pragma once
// The route plan: one point (x, y) per metre of route.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "model/byte_room.h"

namespace sb {

/// Kind tag of a grid value, as written in the line image file.
enum class ValueKind : std::uint8_t { kEmpty = 0, kWhole = 2, kReal = 5 };

/// The farthest a route plan reaches from its start, with room to spare: at
/// most a million one-metre steps, each lengthened less than a hundredfold by
/// the sharpest curves. A coordinate beyond it comes from a damaged file.
inline constexpr double kFarthestCoordinate = 1e9;

/// A value that can be a coordinate of a route plan: finite and within reach
/// (a NaN is neither).
inline bool is_route_coordinate(double v) { return v >= -kFarthestCoordinate && v <= kFarthestCoordinate; }

/// A grid value: empty, a 16-bit whole number, or a double.
struct GridValue {
  ValueKind kind = ValueKind::kEmpty;
  double value = 0.0;  ///< the number, whole or real

  bool operator==(const GridValue&) const = default;
};

/// Bytes a tagged value takes in the line image file: its 2-byte tag, then
/// nothing, a 16-bit whole number or a double.
constexpr std::size_t stored_size(ValueKind kind) {
  if (kind == ValueKind::kReal) return 10;
  return kind == ValueKind::kWhole ? 4 : 2;
}

/// The x or the y values of a route plan, held as the bytes the line image
/// file stores them in. The largest plan has two million values: held as
/// tagged values they took 32 MB, filled before the first point was drawn,
/// and were then encoded again for the file. Here a value is written once,
/// where it will be written out; the empty values after the last one set
/// are only counted. Values of one kind in a row form a run, so a value is
/// found from its index in a few steps.
class GridHalf {
 public:
  class Iterator;

  GridHalf() = default;
  GridHalf(std::initializer_list<GridValue> values);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  /// Value i (i < size()).
  GridValue operator[](std::size_t i) const;
  /// Value i; throws std::out_of_range past the end.
  GridValue at(std::size_t i) const;

  /// n values, each v.
  void assign(std::size_t n, GridValue v);
  /// n values: those kept, then empty ones.
  void resize(std::size_t n);
  void push_back(GridValue v) {
    ++size_;
    set(size_ - 1, v);
  }
  /// Sets value i (i < size()); throws std::out_of_range past the end. Set in
  /// order of index, the values are appended where they will be written out;
  /// an earlier one of another kind moves the bytes after it.
  void set(std::size_t i, GridValue v) {
    if (i == stored_ && i < size_ && !runs_.empty() && runs_.back().kind == v.kind) {
      append_to_run(v);  // the route plan's every step: kept inline
      return;
    }
    set_elsewhere(i, v);
  }
  /// Room for `values` values of the largest kind, taken from the system only
  /// as they are written.
  void reserve(std::size_t values) { bytes_.reserve(values * sb::stored_size(ValueKind::kReal)); }

  /// The bytes of the values up to the last one set; every value after them
  /// is empty (two zero bytes).
  std::string_view stored_bytes() const { return bytes_.view(); }
  /// Number of values after stored_bytes(), all empty.
  std::size_t trailing_empty() const { return size_ - stored_; }
  /// Bytes the whole half takes in the file.
  std::size_t byte_size() const { return bytes_.size() + 2 * trailing_empty(); }

  /// The same values with the same bits (a NaN equals itself, 0.0 is not -0.0).
  bool operator==(const GridHalf& other) const;

  Iterator begin() const;
  Iterator end() const;

 private:
  /// Values [first, next run's first) are of one kind and start at byte `offset`.
  struct Run {
    std::size_t first;
    std::size_t offset;
    ValueKind kind;
  };
  const Run& run_of(std::size_t i) const;
  void append_to_run(GridValue v) {
    // Written straight into the room the bytes are kept in, at full width.
    bytes_.grow(encode(bytes_.room_for(sb::stored_size(ValueKind::kReal)), v));
    ++stored_;
  }
  /// The tag and value of v, little-endian; returns the bytes written. Each
  /// kind writes a fixed width, which the compiler turns into one store.
  static std::size_t encode(char* out, GridValue v) {
    out[0] = static_cast<char>(v.kind);
    out[1] = 0;
    if (v.kind == ValueKind::kReal) {
      const auto bits = std::bit_cast<std::uint64_t>(v.value);
      for (int k = 0; k < 8; ++k) out[2 + k] = static_cast<char>((bits >> (8 * k)) & 0xFF);
      return 10;
    }
    if (v.kind == ValueKind::kWhole) {
      const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(v.value));
      out[2] = static_cast<char>(bits & 0xFF);
      out[3] = static_cast<char>(bits >> 8);
      return 4;
    }
    return 2;
  }
  void set_elsewhere(std::size_t i, GridValue v);
  void append(GridValue v);
  void rebuild_with(std::size_t i, GridValue v);

  ByteRoom bytes_;
  std::vector<Run> runs_;
  std::size_t stored_ = 0;  ///< values held in bytes_
  std::size_t size_ = 0;
};

/// Reads the values of a half in order, each by value.
class GridHalf::Iterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = GridValue;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = GridValue;

  Iterator(const GridHalf* half, std::size_t i) : half_(half), i_(i) {}
  GridValue operator*() const { return (*half_)[i_]; }
  Iterator& operator++() {
    ++i_;
    return *this;
  }
  Iterator operator++(int) {
    Iterator before = *this;
    ++i_;
    return before;
  }
  bool operator==(const Iterator& other) const { return i_ == other.i_; }

 private:
  const GridHalf* half_;
  std::size_t i_;
};

inline GridHalf::Iterator GridHalf::begin() const { return {this, 0}; }
inline GridHalf::Iterator GridHalf::end() const { return {this, size_}; }

/// The route plan: one point (x, y) per metre, points 0 to T.
struct Grid {
  GridHalf x;
  GridHalf y;

  std::size_t points() const { return x.size(); }
};

}  // namespace sb
