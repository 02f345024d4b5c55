#pragma once
// Where each part of a compiled scenario came from: which line of which
// description placed the object in a cell, laid its mark, filled its profiles,
// wrote a header entry or drew a curve of the route plan. A build records it
// only when asked, beside the model; the model's bytes never depend on it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/model.h"

namespace sb {

/// A line of one of the two descriptions, or the signalling post-pass.
struct SourceLine {
  enum class Origin : std::uint8_t { kNone, kLine, kTrain, kPostPass };
  Origin origin = Origin::kNone;
  int line = 0;  ///< 1-based line of the description; 0 for the post-pass

  explicit operator bool() const { return origin != Origin::kNone; }
  bool operator==(const SourceLine&) const = default;
};

/// The groups of fields of a track cell, each filled by its own kind of line.
enum class CellPart : std::uint8_t {
  kObject,    ///< type, payload words, signal time
  kMark,      ///< approach mark
  kMountain,  ///< mountain kind
  kSpeed,
  kGradient,
  kAdhesion,
};
inline constexpr std::size_t kCellParts = 6;

/// The metres of the route plan a curve line drew, first to last.
struct RouteStretch {
  std::int64_t from = 0;
  std::int64_t to = 0;
  SourceLine source;
};

struct Provenance {
  std::vector<std::array<SourceLine, kCellParts>> cells;  ///< per track cell, up to the last one set
  std::array<SourceLine, kHeaderEntries> entries{};       ///< the last line that wrote each entry
  std::vector<RouteStretch> curves;                       ///< in drawing order

  /// What made one part of a cell; none for a cell beyond the track.
  SourceLine of(std::int64_t cell, CellPart part) const;
  void set(std::int64_t cell, CellPart part, SourceLine source);
  /// The curve line that drew metre m of the route plan, if any.
  SourceLine curve_at(std::int64_t metre) const;
};

/// Watches cells first to last (clamped to the track) while one line acts on
/// them, then credits that line with every part that changed.
class CellWatch {
 public:
  CellWatch(const ScenarioModel& model, std::int64_t first, std::int64_t last);
  void credit(const ScenarioModel& model, Provenance& provenance, SourceLine source) const;

 private:
  std::int64_t first_ = 0;
  std::vector<TrackCell> before_;
};

/// The same for the header entries with a fixed role (81 to 86), which the
/// setting lines of both descriptions write.
class SettingsWatch {
 public:
  explicit SettingsWatch(const ScenarioModel& model);
  void credit(const ScenarioModel& model, Provenance& provenance, SourceLine source) const;

 private:
  std::array<HeaderEntry, kHeaderEntries - kProgressiveThree> before_;
};

/// Credits the post-pass with every cell whose type it changed since `before`
/// (the points it added; a value it capped keeps the line that placed it).
void credit_post_pass(const std::vector<TrackCell>& before, const ScenarioModel& model, Provenance& provenance);

}  // namespace sb
