#pragma once
// Distances and sizes as people type them on the command line: kilometres
// along the line ("30.15") and a picture size ("1600x900").

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sb {

/// The farthest a position may lie: no route plan reaches beyond it.
inline constexpr std::int64_t kFarthestMetre = 1000000000;

/// Metres of a distance in km (digits, at most one '.' or ','), rounded to the
/// metre; nothing for anything else or beyond the farthest position.
std::optional<std::int64_t> metres_of_km(std::string_view text);

/// Width and height of "WxH" (whole pixels, 200 to 20000 each).
struct PictureSize {
  int width = 0;
  int height = 0;
};
std::optional<PictureSize> picture_size_of(std::string_view text);

/// Why --from/--to cannot be used as given, or nothing: each must be a
/// distance in km and `from` below `to`.
std::optional<std::string> stretch_fault(const std::optional<std::string>& from, const std::optional<std::string>& to,
                                         std::optional<std::int64_t>& from_m, std::optional<std::int64_t>& to_m);

}  // namespace sb
