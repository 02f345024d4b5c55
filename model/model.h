#pragma once
// The scenario model: everything the build knows between reading the two
// descriptions and writing the binary scenario files.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/grid.h"
#include "model/header.h"
#include "model/scenario_identity.h"
#include "model/track.h"

namespace sb {

inline constexpr int kMountainCapacity = 80;
inline constexpr std::int32_t kMaxLineLength = 1000000;
inline constexpr std::int32_t kTrackExtension = 7000;  ///< route length = line length + this

/// Where in the descriptions the last recorded fault arose (for diagnostics).
struct FaultSource {
  enum class File : std::uint8_t { kNone, kLine, kTrain };
  File file = File::kNone;
  int line = 0;        ///< 1-based line of the description, 0 when none
  std::string detail;  ///< what went wrong, for a run-time failure
};

/// The whole state of one build.
struct ScenarioModel {
  ScenarioIdentity identity;
  ScenarioHeader header{};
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
