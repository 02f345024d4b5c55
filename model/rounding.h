#pragma once
// r(x): the one rounding rule of the model.

#include <cmath>
#include <cstdint>

namespace sb {

/// x rounded to the nearest whole number, halves to the even neighbour.
inline double round_half_even(double x) {
  double lower = std::floor(x);
  double diff = x - lower;
  if (diff > 0.5) return lower + 1.0;
  if (diff < 0.5) return lower;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

/// r(x) as an integer. Every x the model rounds comes from 32-bit operands
/// divided or scaled, so it fits 64 bits.
inline std::int64_t r(double x) { return static_cast<std::int64_t>(round_half_even(x)); }

/// a / b rounded toward minus infinity (b != 0): the tens of -13 are -2,
/// leaving the digit 7, as the stored words of negative values read.
inline constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

}  // namespace sb
