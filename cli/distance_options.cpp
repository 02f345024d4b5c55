/*
 * Parses the distances and picture sizes people type. digits_of reads a run of digits bounded by a
 * limit. metres_of_km splits a km value at its first '.' or ',' and builds whole metres,
 * picture_size_of reads WxH, and stretch_fault turns --from and --to into metres and checks their
 * order.
 */
#include "cli/distance_options.h"

#include <cctype>

namespace sb {
namespace {

/// A run of digits as a number, nothing when it would pass `limit`.
std::optional<std::int64_t> digits_of(std::string_view text, std::int64_t limit) {
  // Empty text is no number; checking the limit after each digit keeps value small, since every
  // limit here is far below the int64 range.
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::int64_t> metres_of_km(std::string_view text) {
  const std::size_t point = text.find_first_of(".,");
  const std::string_view whole = text.substr(0, point);
  // Only the first separator splits; a second one stays in fraction and fails the digit test
  // below, so "1.2.3" is refused.
  std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  // A trailing separator such as "30." is refused.
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  // ".5" reads as 0 km; an empty text has no fraction either and goes to digits_of, which refuses
  // it.
  const auto km = whole.empty() && !fraction.empty() ? std::optional<std::int64_t>(0)
                                                     : digits_of(whole, kFarthestMetre / 1000);
  if (!km) return std::nullopt;
  // Metres are the first three decimals; the fourth rounds them (half up).
  std::int64_t metres = 0;
  for (std::size_t i = 0; i < fraction.size(); ++i) {
    const char c = fraction[i];
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    if (i < 3) metres = metres * 10 + (c - '0');
    // Decimals past the fourth are checked as digits but otherwise ignored: "30.1505" gives 150 +
    // 1 = 151 metres, 30151 in all.
    if (i == 3 && c >= '5') metres += 1;
  }
  // Pads short fractions to three decimals: "30.15" turns 15 into 150, 30150 in all.
  for (std::size_t i = fraction.size(); i < 3; ++i) metres *= 10;
  const std::int64_t total = *km * 1000 + metres;
  // Needed although km was bounded: a km exactly at the limit plus any fraction, or a round-up,
  // passes it.
  if (total > kFarthestMetre) return std::nullopt;
  return total;
}

std::optional<PictureSize> picture_size_of(std::string_view text) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = digits_of(text.substr(0, x), 20000);
  const auto height = digits_of(text.substr(x + 1), 20000);
  // digits_of caps each side at 20000 and this floors it at 200, so "100x900" is refused.
  if (!width || !height || *width < 200 || *height < 200) return std::nullopt;
  return PictureSize{static_cast<int>(*width), static_cast<int>(*height)};
}

std::optional<std::string> stretch_fault(const std::optional<std::string>& from, const std::optional<std::string>& to,
                                         std::optional<std::int64_t>& from_m, std::optional<std::int64_t>& to_m) {
  const char* const wanted = "' is not a distance in km (for example 30.15)";
  if (from) {
    from_m = metres_of_km(*from);
    if (!from_m) return "--from '" + *from + wanted;
  }
  if (to) {
    to_m = metres_of_km(*to);
    if (!to_m) return "--to '" + *to + wanted;
  }
  // Equal ends are refused too; the order is checked only when both are given, and from_m stays
  // filled when --to then fails.
  if (from_m && to_m && *from_m >= *to_m) return "--from must lie before --to";
  return std::nullopt;
}

}  // namespace sb
