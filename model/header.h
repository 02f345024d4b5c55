#pragma once
// The scenario header: 87 entries of line-wide settings, stations and
// indication-board texts.

#include <array>
#include <cstdint>
#include <string>

namespace sb {

/// One of the 87 entries of the scenario header. Field order and widths are
/// those of the profile file.
struct HeaderEntry {
  std::uint8_t byte1 = 0;
  std::int32_t number1 = 0;
  std::int32_t number2 = 0;
  std::int32_t number3 = 0;
  std::uint8_t byte2 = 0;
  std::string text;  ///< Windows-1252 bytes
  std::int16_t word1 = 0;
  std::int16_t word2 = 0;
  std::int16_t word3 = 0;
  std::int16_t word4 = 0;
  std::int16_t word5 = 0;
  std::uint8_t byte3 = 0;
  std::uint8_t byte4 = 0;
  std::uint8_t byte5 = 0;
  std::uint8_t byte6 = 0;
  std::int32_t number4 = 0;

  bool operator==(const HeaderEntry&) const = default;
};

inline constexpr int kHeaderEntries = 87;

/// The longest text a header entry keeps: its record gives the length in 16
/// bits, which a reader may take as signed.
inline constexpr std::size_t kLongestText = 32767;
using ScenarioHeader = std::array<HeaderEntry, kHeaderEntries>;

/// A kilometric progressive whose third value is 1 has this added to its
/// second when the progressives are ordered.
inline constexpr std::int32_t kProgressiveRaise = 100;

/// Stations take entries 1 upward; indication-board texts take entries from
/// this one downward.
inline constexpr int kFirstStationEntry = 1;
inline constexpr int kFirstBoardEntry = 80;

/// Header entries with a fixed role.
enum HeaderSlot : int {
  kProgressiveThree = 81,
  kProgressiveTwo = 82,
  kProgressiveOne = 83,
  kTrainEntry = 84,       ///< braked mass, line length, coaches
  kLineEntry = 85,        ///< backgrounds, line name, format stamp, weighted code
  kRepetitionEntry = 86,  ///< repetition, train number, sand, clock
};

/// A station of kind 5 or 6 has its area end this far after its position,
/// whatever its length.
inline constexpr std::int32_t kShortStationAreaAfter = 150;
/// Station lengths are whole multiples of this many metres.
inline constexpr std::int32_t kStationLengthStep = 100;
/// Value 5 counts only for stations at least this long.
inline constexpr std::int32_t kShortStation = 600;
/// A station position passes the range test with this much more room than
/// other positions: its area and marks lie after it.
inline constexpr std::int64_t kStationMargin = 800;
/// Metres that must lie between the end of one station's area and the next.
inline constexpr std::int64_t kStationGap = 350;
/// Stations of this kind and above are kept in the header only.
inline constexpr std::uint8_t kFirstHeaderOnlyKind = 25;

/// A station's time is kept in seconds since midnight.
inline constexpr std::int32_t kSecondsPerMinute = 60;
inline constexpr std::int32_t kSecondsPerHour = 60 * kSecondsPerMinute;
inline constexpr std::int32_t kSecondsPerDay = 24 * kSecondsPerHour;

/// Where the values of a station line go in its header entry (the train
/// parser writes them, the views read them back).
namespace station_field {
inline constexpr auto kind = &HeaderEntry::byte1;
inline constexpr auto area_start = &HeaderEntry::number1;  ///< metres
inline constexpr auto area_end = &HeaderEntry::number2;    ///< metres
inline constexpr auto position = &HeaderEntry::number3;    ///< metres
inline constexpr auto time = &HeaderEntry::number4;        ///< seconds since midnight
inline constexpr auto name = &HeaderEntry::text;
// Values 5 and 6 of a station line cross over: value 5 is kept in byte field
// 6 and value 6, which lengthens the area, in byte field 5.
inline constexpr auto value5 = &HeaderEntry::byte6;
inline constexpr auto value6 = &HeaderEntry::byte5;
}  // namespace station_field

}  // namespace sb
