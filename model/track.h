#pragma once
// The track: one cell per 50 metres of route. Each cell holds at most one
// object and the per-cell profiles; the facts of its fields are named here.

#include <cstdint>

#include "model/rounding.h"

namespace sb {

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
inline bool is_free(const TrackCell& cell) { return cell.type == kEmptyCell || cell.type == kMountainMarker; }

/// Metres of route per track cell.
inline constexpr std::int32_t kCellLength = 50;
/// A gradient in per mille is stored plus this offset, so that a byte holds
/// -100 to 155; a stored 0 is a cell no gradient reached.
inline constexpr std::int32_t kGradientOffset = 100;
/// Speeds are stored in steps of this many km/h.
inline constexpr std::int32_t kSpeedStep = 5;
/// A slowdown's warning stands this far before its start: 24 cells.
inline constexpr std::int32_t kWarningDistance = 1200;
inline constexpr std::int32_t kWarningCells = kWarningDistance / kCellLength;
/// Only a slowdown whose position is above this has a warning: nearer the
/// line's start, its warning cell would lie before the track.
inline constexpr std::int32_t kWarningThreshold = 1500;
/// A signal's approach marks: four, every other cell before the signal's cell.
inline constexpr int kSignalApproachMarks = 4;
inline constexpr int kSignalApproachSpan = 2 * kSignalApproachMarks;

/// A slowdown's approach cells: four, the step nearest the warning first.
inline constexpr int kApproachCells = 4;

/// A mountain span that starts within this many metres of the end of the one
/// before it is of the joined kind.
inline constexpr std::int32_t kMountainJoinDistance = 150;
inline constexpr std::uint8_t kJoinedMountainKind = 3;

/// A signal time from 1 to kHighestRaisedTime is stored as kRaisedSignalTime:
/// the simulator reads shorter times as none.
inline constexpr std::int32_t kHighestRaisedTime = 100;
inline constexpr std::int32_t kRaisedSignalTime = kHighestRaisedTime + 1;
/// The tempo of a signal as it is stored, before its low 8 bits are kept.
inline constexpr std::int32_t raised_signal_time(std::int32_t tempo) {
  return tempo >= 1 && tempo <= kHighestRaisedTime ? kRaisedSignalTime : tempo;
}

/// U, the highest cell index of a route T metres long: r(T / 50).
inline std::int32_t track_upper_for(std::int64_t route_length) {
  return static_cast<std::int32_t>(r(static_cast<double>(route_length) / kCellLength));
}

/// The cell of an object at position p: r(p / 50 + 1) (signals, boards, slowdowns).
inline std::int64_t cell_after(std::int64_t p) { return r(static_cast<double>(p) / kCellLength + 1.0); }
/// The cell a position falls in: r(p / 50) (profiles, mountain spans, abbattimento points).
inline std::int64_t cell_at(std::int64_t p) { return r(static_cast<double>(p) / kCellLength); }
/// Where cell c begins: the position that cell_at maps to c.
inline constexpr std::int64_t cell_start(std::int64_t cell) { return kCellLength * cell; }
/// The position written for an object in cell c: the one cell_after maps to c.
inline constexpr std::int64_t position_before_cell(std::int64_t cell) { return kCellLength * (cell - 1); }

/// The stored gradient byte of a gradient in per mille, before its range is checked.
inline std::int64_t stored_gradient(std::int64_t per_mille) { return per_mille + kGradientOffset; }
/// Gradient in per mille of a stored byte; 0 means the cell was never filled.
inline int gradient_of(int stored) { return stored - kGradientOffset; }

/// The stored speed step of a speed in km/h, r(v / 5), before its range is checked.
inline std::int64_t stored_speed(std::int64_t kmh) { return r(static_cast<double>(kmh) / kSpeedStep); }
/// Speed in km/h of a stored speed step.
inline int speed_of(int stored) { return stored * kSpeedStep; }
/// The fastest speed limit a cell holds: its byte keeps speed / 5.
inline constexpr std::int32_t kFastestSpeed = 255 * kSpeedStep;

}  // namespace sb
