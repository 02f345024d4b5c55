#pragma once
// The two descriptions as the decompiler recovers them: one value per field,
// lines in the order they are to be written. Positions are metres.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "decompiler/unknown_value.h"

namespace sb::decompiler {

/// Straight up to `start`, then `length` curve steps of one class and side.
struct CurveLine {
  std::int64_t start = 0;
  std::int64_t length = 0;
  char class_digit = '1';
  bool left = false;  ///< the token holds an 's' (negative curvature)
  bool operator==(const CurveLine&) const = default;
};

/// A point of a profile: from `position` on, `value` is in force.
struct ProfilePoint {
  std::int64_t position = 0;
  std::int64_t value = 0;
  bool operator==(const ProfilePoint&) const = default;
};

struct MountainLine {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t kind = 0;  ///< as written: above 10 lays markers
  /// Why the line or its kind is a canonical choice; a comment on the line.
  std::string canonical;
};

struct SpeedBoardLine {
  std::int64_t position = 0;
  std::array<std::int64_t, 8> values{};  ///< vas vbs vcs strisces vad vbd vcd strisced
  /// Why a value is a canonical choice; a comment on the line.
  std::string canonical;
};

struct IndicationBoardLine {
  std::int64_t position = 0;
  std::string text;
  /// Why the position is a canonical choice; a comment on the line.
  std::string canonical;
};

/// A repetition line; `digit` is '4', '9', or 0 for a token with neither.
struct RepetitionLine {
  std::int64_t start = 0;
  std::int64_t end = 0;
  char digit = '4';
};

/// Where the line description stops the parse, if it does.
enum class LineStop {
  kNone,       ///< read to the end: the train description is read too
  kInGeneral,  ///< the general section ends the parse (grid never started)
  kInBody,     ///< the body ends the parse (route plan unfinished)
};

struct LineDescription {
  std::int64_t length = 0;
  /// A second length line that the compiler refuses: it ends the parse.
  std::optional<std::int64_t> refused_length;
  std::array<std::array<std::int64_t, 3>, 3> progressives{};  ///< uno, due, tre as written
  std::array<std::int64_t, 3> backgrounds{};                  ///< uno, due, tre
  std::vector<RepetitionLine> repetitions;                    ///< the last one may be refused, ending the parse
  std::vector<CurveLine> curves;
  /// A curve whose drawing passes the last grid metre: it ends the parse.
  std::optional<CurveLine> overrun_curve;
  std::vector<ProfilePoint> gradients;
  std::vector<MountainLine> mountains;
  std::vector<SpeedBoardLine> speed_boards;
  std::vector<IndicationBoardLine> indication_boards;
  LineStop stop = LineStop::kNone;
  /// A line with an unreadable value closes the section where the parse stops.
  bool needs_stop_line = false;
};

/// The 17 values of a station line; values 14 to 16 are hours, minutes, seconds.
struct StationLine {
  std::array<std::int64_t, 16> values{};
  std::string name;
  /// Index of the first value left unreadable, so that the parse stops there
  /// (the station's entry was only partly stored); -1 when the line is whole.
  int unreadable_from = -1;
  /// Why a value is a canonical choice; a comment on the line.
  std::string canonical;
};

struct SignalLine {
  std::array<std::int64_t, 11> values{};  ///< posizione sx s1 s2 s3 rapp dx d1 d2 d3 tempo
  /// Why a value is a canonical one rather than the one the files were made
  /// from (empty when every value is stored); written as a comment on the line.
  std::string canonical;
};

struct SlowdownLine {
  std::array<std::int64_t, 6> values{};  ///< x v l f_tt f_ta d_v
  /// Why a value is a canonical choice; a comment on the line.
  std::string canonical;
};

struct AbbattimentoLine {
  std::int64_t position = 0;
  std::int64_t value = 0;
  /// Why the value is a canonical choice; a comment on the line.
  std::string canonical;
};

using TrainLine = std::variant<StationLine, SignalLine, SlowdownLine, AbbattimentoLine>;

struct TrainDescription {
  std::int64_t coaches = 0;
  std::int64_t braked_mass = 0;
  std::int64_t sand = 0;
  std::array<std::int64_t, 3> clock{};  ///< hours, minutes, seconds
  std::vector<ProfilePoint> adhesion;
  std::vector<ProfilePoint> speed;
  std::vector<TrainLine> lines;  ///< stations, signals, slowdowns, points, in file order
};

/// Both descriptions and the kinds of values they had to guess.
struct Description {
  LineDescription line;
  TrainDescription train;
  std::set<UnknownValue> unknown;
};

}  // namespace sb::decompiler
