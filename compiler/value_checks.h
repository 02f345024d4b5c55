#pragma once
// The value checks behind the warnings: values outside their documented
// ranges that the compiler folds silently into the stored bytes, texts that
// are not Windows-1252, curve keywords that do not say what they mean. Each
// check looks at the values of one keyword line as read, before anything is
// stored, and names the values by their number on the line (1 = first value).

#include <cstdint>
#include <string_view>

#include "compiler/placements.h"
#include "compiler/warnings.h"

namespace sb {

/// Aspect digits, group codes and time of a signal line.
Findings check_signal(const SignalValues& s);
/// Speeds and stripes of a maximum-speed board line.
Findings check_speed_board(const SpeedBoardValues& b);
/// The kind of a mountain span line (value 3).
Findings check_mountain_kind(std::int32_t kind);
/// Length and 16-bit words of a slowdown line.
Findings check_slowdown(const SlowdownValues& s);
/// A time of hours, minutes and seconds held by values `first` to `first` + 2.
Findings check_time(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, int first, int warning);
/// A text stored for the simulator, held by value `value`.
Findings check_text(std::string_view text, int value);
/// A curve keyword (value 0) that holds a class digit.
Findings check_curve_keyword(std::string_view token);
/// The value 2 of a speed-limit point, an adhesion point, an abbattimento point.
Findings check_speed_limit(std::int32_t kmh);
Findings check_adhesion(std::int32_t adhesion);
Findings check_abbattimento_value(std::int32_t value);
/// The number of coaches (value 1 of "numero vetture").
Findings check_coaches(std::int32_t coaches);

}  // namespace sb
