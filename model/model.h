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

/// Which description a place in the descriptions belongs to.
enum class DescriptionFile : std::uint8_t { kNone, kLine, kTrain };

/// The description element (a keyword line and its values) that a fault
/// belongs to: what a check leaves out to look for the next fault.
struct FaultElement {
  /// How the element relates to the place the fault is reported at.
  enum class Role : std::uint8_t {
    kAtFault,       ///< the element at the fault's own line
    kTooFewValues,  ///< it took the reported field as its value `value`: it holds too few values
    kValueStored,   ///< its value was stored, and refused, while a later line was read
    kRepeated,      ///< the fault repeats one the line description left here, at `position`
    kWrongValues,   ///< its values are wrong, found only after both files were read
  };
  DescriptionFile file = DescriptionFile::kNone;
  int first_line = 0;   ///< 0: no element
  int last_line = 0;    ///< the line of its last value read
  std::string keyword;  ///< its keyword field, as written
  Role role = Role::kAtFault;
  int value = 0;              ///< with kTooFewValues: which value (1-based) was being read
  std::int32_t position = 0;  ///< with kRepeated: the position of the fault repeated
};

/// Where in the descriptions the last recorded fault arose (for diagnostics).
struct FaultSource {
  using File = DescriptionFile;
  FaultSource() = default;
  FaultSource(File f, int l, std::string d) : file(f), line(l), detail(std::move(d)) {}

  File file = File::kNone;
  int line = 0;            ///< 1-based line of the description, 0 when none
  std::string detail;      ///< what went wrong: a run-time failure, or which element and limit
  int column = 0;          ///< 1-based column where the field at fault begins on `line`, 0 when not known
  int end_column = 0;      ///< one past the last character of that field
  int cause = 0;           ///< for a code with several causes, which one (see error_cause_meaning); 0: not told
  std::int64_t cell = -1;  ///< the track cell at fault (a taken cell), -1 when none
  int value = 0;           ///< which value of its keyword line is at fault (1-based); 0: the keyword, or not known
  FaultElement element;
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
