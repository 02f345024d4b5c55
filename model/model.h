#pragma once
// The scenario model: everything the build knows between reading the two
// descriptions and writing the binary scenario files.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/scenario_identity.h"

namespace sb {

/// One of the 87 entries of the scenario header: line-wide settings, stations,
/// indication-board texts. Field order and widths are those of the profile file.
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

/// What a track cell holds.
enum CellType : std::uint8_t {
  kEmptyCell = 0,
  kSignal = 1,
  kSlowdownEnd = 2,
  kSlowdownStart = 3,
  kSlowdownWarning = 4,
  kSlowdownApproach = 5,
  kSpeedBoard = 6,
  kStationCell = 10,
  kMountainMarker = 11,
  kAbbattimento = 12,
  kAbbattimentoNoValue = 13,
  kIndicationBoard = 14,
};

/// One 50-metre cell of the track. Fields 1 to 6 describe the object placed in
/// the cell, the rest the stretch of route.
struct TrackCell {
  std::uint8_t type = 0;
  std::int16_t word1 = 0;
  std::int16_t word2 = 0;
  std::int16_t word3 = 0;
  std::int16_t word4 = 0;
  std::uint8_t signal_time = 0;
  std::uint8_t approach_mark = 0;
  std::uint8_t mountain_kind = 0;
  std::uint8_t speed_limit = 0;
  std::uint8_t gradient = 0;
  std::uint8_t adhesion = 0;

  bool operator==(const TrackCell&) const = default;
};

/// Free cells accept a placement: nothing there, or only a mountain marker.
inline bool is_free(const TrackCell& cell) {
  return cell.type == kEmptyCell || cell.type == kMountainMarker;
}

/// Kind tag of a grid value, as written in the line image file.
enum class ValueKind : std::uint8_t { kEmpty = 0, kWhole = 2, kReal = 5 };

/// A grid value: empty, a 16-bit whole number, or a double.
struct GridValue {
  ValueKind kind = ValueKind::kEmpty;
  double value = 0.0;  ///< the number, whole or real

  bool operator==(const GridValue&) const = default;
};

/// The route plan: one point (x, y) per metre, points 0 to T.
struct Grid {
  std::vector<GridValue> x;
  std::vector<GridValue> y;

  std::size_t points() const { return x.size(); }
};

inline constexpr int kHeaderEntries = 87;
inline constexpr int kMountainCapacity = 80;
inline constexpr std::int32_t kMaxLineLength = 1000000;
inline constexpr std::int32_t kTrackExtension = 7000;  ///< route length = line length + this
inline constexpr int kFirstBoardEntry = 80;

/// Header entries with a fixed role.
enum HeaderSlot : int {
  kProgressiveThree = 81,
  kProgressiveTwo = 82,
  kProgressiveOne = 83,
  kTrainEntry = 84,  ///< braked mass, line length, coaches
  kLineEntry = 85,   ///< backgrounds, line name, format stamp, weighted code
  kRepetitionEntry = 86,  ///< repetition, train number, sand, clock
};

/// Where in the descriptions the last recorded fault arose (for diagnostics).
struct FaultSource {
  enum class File : std::uint8_t { kNone, kLine, kTrain };
  File file = File::kNone;
  int line = 0;  ///< 1-based line of the description, 0 when none
  std::string detail;  ///< what went wrong, for a run-time failure
};

/// The whole state of one build.
struct ScenarioModel {
  ScenarioIdentity identity;
  std::array<HeaderEntry, kHeaderEntries> header{};
  std::vector<TrackCell> track;  ///< cells 0 to U; empty while no track exists
  Grid grid;                     ///< points 0 to T; empty unless the compile flag is set
  std::array<std::int32_t, kMountainCapacity + 1> mountain_starts{};
  std::array<std::int32_t, kMountainCapacity + 1> mountain_ends{};
  std::int32_t mountain_count = 0;
  std::int32_t compile_flag = 0;
  std::int32_t route_length = 0;  ///< T, metres
  std::int32_t track_upper = 0;   ///< U = r(T / 50)
  std::int32_t error_code = 0;
  std::int32_t error_position = 0;
  FaultSource fault_source;

  bool has_track() const { return !track.empty(); }
  TrackCell& cell(std::int64_t index) { return track.at(static_cast<std::size_t>(index)); }
  const TrackCell& cell(std::int64_t index) const { return track.at(static_cast<std::size_t>(index)); }
  bool in_track(std::int64_t index) const { return index >= 0 && index <= track_upper && has_track(); }
};

}  // namespace sb
