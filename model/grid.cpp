#include "model/grid.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace sb {
namespace {

/// Writes the low `bytes` bytes of v, least significant first.
void put_le(char* out, std::uint64_t v, std::size_t bytes) {
  for (std::size_t k = 0; k < bytes; ++k) out[k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

std::uint64_t get_le(const char* in, std::size_t bytes) {
  std::uint64_t v = 0;
  for (std::size_t k = 0; k < bytes; ++k) v |= std::uint64_t{static_cast<unsigned char>(in[k])} << (8 * k);
  return v;
}

/// The value bytes (after the tag) of v.
std::size_t put_value(char* out, GridValue v) {
  if (v.kind == ValueKind::kWhole) {
    put_le(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v.value)), 2);
    return 2;
  }
  if (v.kind == ValueKind::kReal) {
    put_le(out, std::bit_cast<std::uint64_t>(v.value), 8);
    return 8;
  }
  return 0;
}

GridValue value_at(const char* in, ValueKind kind) {
  if (kind == ValueKind::kWhole) {
    return {kind, static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(get_le(in, 2))))};
  }
  if (kind == ValueKind::kReal) return {kind, std::bit_cast<double>(get_le(in, 8))};
  return {};
}

[[noreturn]] void out_of_range(std::size_t i, std::size_t size) {
  throw std::out_of_range("grid value " + std::to_string(i) + " of " + std::to_string(size));
}

}  // namespace

GridHalf::GridHalf(std::initializer_list<GridValue> values) {
  for (const GridValue& v : values) push_back(v);
}

const GridHalf::Run& GridHalf::run_of(std::size_t i) const {
  // A route plan is two whole values, then its points: most values lie in
  // the last run, found without a search.
  if (i >= runs_.back().first) return runs_.back();
  // The first run starts at value 0, so the run before the first that starts
  // after i always exists.
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), i, [](std::size_t index, const Run& r) { return index < r.first; });
  return *(after - 1);
}

GridValue GridHalf::operator[](std::size_t i) const {
  if (i >= stored_) return {};
  const Run& r = run_of(i);
  return value_at(bytes_.data() + r.offset + (i - r.first) * sb::stored_size(r.kind) + 2, r.kind);
}

GridValue GridHalf::at(std::size_t i) const {
  if (i >= size_) out_of_range(i, size_);
  return (*this)[i];
}

void GridHalf::append(GridValue v) {
  if (runs_.empty() || runs_.back().kind != v.kind) runs_.push_back({stored_, bytes_.size(), v.kind});
  append_to_run(v);
}

void GridHalf::set_elsewhere(std::size_t i, GridValue v) {
  if (i >= size_) out_of_range(i, size_);
  if (i >= stored_) {
    if (v.kind == ValueKind::kEmpty) return;  // already empty
    if (i > stored_) {
      if (runs_.empty() || runs_.back().kind != ValueKind::kEmpty) {
        runs_.push_back({stored_, bytes_.size(), ValueKind::kEmpty});
      }
      bytes_.append_zeros(2 * (i - stored_));
      stored_ = i;
    }
    append(v);
    return;
  }
  const Run& r = run_of(i);
  if (r.kind != v.kind) {
    rebuild_with(i, v);
    return;
  }
  put_value(bytes_.data() + r.offset + (i - r.first) * sb::stored_size(r.kind) + 2, v);
}

void GridHalf::rebuild_with(std::size_t i, GridValue v) {
  std::vector<GridValue> values(begin(), Iterator(this, stored_));
  values[i] = v;
  const std::size_t size = size_;
  assign(0, {});
  size_ = size;
  for (const GridValue& value : values) append(value);
}

void GridHalf::assign(std::size_t n, GridValue v) {
  bytes_.clear();
  runs_.clear();
  stored_ = 0;
  size_ = n;
  if (v.kind == ValueKind::kEmpty) return;
  reserve(n);
  for (std::size_t i = 0; i < n; ++i) append(v);
}

void GridHalf::resize(std::size_t n) {
  if (n < stored_) {
    const Run& r = run_of(n);
    bytes_.shrink_to(r.offset + (n - r.first) * sb::stored_size(r.kind));
    while (!runs_.empty() && runs_.back().first >= n) runs_.pop_back();
    stored_ = n;
  }
  size_ = n;
}

bool GridHalf::operator==(const GridHalf& other) const {
  if (size_ != other.size_) return false;
  const std::string_view a = bytes_.view();
  const std::string_view b = other.bytes_.view();
  const std::size_t common = std::min(a.size(), b.size());
  if (a.substr(0, common) != b.substr(0, common)) return false;
  // Both hold whole values up to `common`, so the longer one's rest is values
  // too: all empty exactly when all its bytes are zero (the other tags are not).
  const std::string_view rest = a.size() > common ? a.substr(common) : b.substr(common);
  return std::all_of(rest.begin(), rest.end(), [](char c) { return c == '\0'; });
}

}  // namespace sb
