#pragma once
// Storing a computed value into a model field of fixed width. A value that does
// not fit is a run-time failure of the description being read (code 25), except
// in the fields that keep only their low bits.

#include <cstdint>
#include <limits>
#include <string>

#include "model/read_failure.h"

namespace sb {

inline std::int64_t checked(std::int64_t v, std::int64_t min, std::int64_t max, const char* what) {
  if (v < min || v > max) {
    throw ReadFailure(std::string(what) + " " + std::to_string(v) + " does not fit its field (" + std::to_string(min) +
                          " to " + std::to_string(max) + ")",
                      0);
  }
  return v;
}

inline std::int32_t fit32(std::int64_t v, const char* what) {
  return static_cast<std::int32_t>(
      checked(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), what));
}
inline std::int16_t fit16(std::int64_t v, const char* what) {
  return static_cast<std::int16_t>(checked(v, -32768, 32767, what));
}
inline std::uint8_t fit8(std::int64_t v, const char* what) {
  return static_cast<std::uint8_t>(checked(v, 0, 255, what));
}

/// Low 16 and 8 bits of a value, where the model keeps only those.
inline std::int16_t low16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
inline std::uint8_t low8(std::int64_t v) { return static_cast<std::uint8_t>(v); }

}  // namespace sb
