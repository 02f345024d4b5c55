/*
 * Builds the warnings for keyword-line values that the compiler stores altered. Each check takes
 * the values as read and returns Findings: the warning code, the first and last value numbers
 * blamed, and a message. Where a value is altered, the message shows what the cell keeps, worked
 * out with the same low16, low8 and stored_speed packing the placements use. An empty Findings
 * means there is nothing to say. check_time and the text checks stop at their first finding, while
 * the signal, board and slowdown checks gather every finding they meet.
 */
#include "compiler/value_checks.h"

#include <cstdio>
#include <string>

#include "model/error_catalogue.h"
#include "model/stored_value.h"
#include "model/track.h"
#include "model/value_names.h"
#include "text/windows1252.h"

namespace sb {
namespace {

std::string n(std::int64_t v) { return std::to_string(v); }

// The highest speed whose value / 5 still fits two digits: 99 * 5.
constexpr std::int64_t kMaxBoardSpeed = 495;
constexpr std::int64_t kLargestDigit = 9;
constexpr std::int64_t kLargestGroupCode = 2;

/// A value of a keyword line with its name and number on the line.
/// Value `number` (from 1) of a keyword line, named by the format's list.
struct NamedValue {
  std::int32_t value;
  int number;
  template <std::size_t N>
  std::string_view name(const std::array<std::string_view, N>& names) const {
    return names[static_cast<std::size_t>(number - 1)];
  }
};

bool fits16(std::int64_t v) { return v >= -32768 && v <= 32767; }
// Unsigned byte range, as kept by low8.
bool fits8(std::int64_t v) { return v >= 0 && v <= 255; }

/// hh:mm:ss of a number of seconds, hours past 23 kept.
std::string clock(std::int64_t seconds) {
  const bool negative = seconds < 0;
  if (negative) seconds = -seconds;
  auto two = [](std::int64_t v) { return (v < 10 ? "0" : "") + n(v); };
  return (negative ? "-" : "") + two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

/// Length of the UTF-8 sequence that starts at `at`, or 0 when there is none.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = at + 1; i < at + length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

/// The character a UTF-8 sequence stands for, as Windows-1252 text when the
/// code page has it ('À'), else by its number (U+4E2D).
std::string meant(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(sequence[i])); };
  static constexpr std::uint32_t kLeadMasks[] = {0, 0, 0x1F, 0x0F, 0x07};
  // The lead byte keeps 5, 4 or 3 bits for lengths 2, 3 and 4, and each following byte adds 6
  // bits. For example, 0xC3 0x80 gives 0xC0, shown as 'À'.
  std::uint32_t code = byte(0) & kLeadMasks[sequence.size()];
  for (std::size_t i = 1; i < sequence.size(); ++i) code = code << 6 | (byte(i) & 0x3F);
  // Code points 0xA0 to 0xFF are the same byte in Windows-1252.
  if (code >= 0xA0 && code <= 0xFF) return "'" + std::string(1, static_cast<char>(code)) + "'";
  // Bytes 0x80 to 0x9F do not match their code points, so each one is converted to UTF-8 and
  // compared with the sequence.
  for (int c = 0x80; c < 0xA0; ++c) {
    const std::string one(1, static_cast<char>(c));
    if (windows1252_to_utf8(one) == sequence) return "'" + one + "'";
  }
  char number[16];
  std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code));
  return number;
}

// The five byte values to which Windows-1252 assigns no character.
bool undefined_in_windows1252(unsigned char c) { return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D; }

}  // namespace

Findings check_signal(const SignalValues& s) {
  Findings found;
  const std::int32_t aspects[] = {s.s1, s.s2, s.s3, s.d1, s.d2, s.d3};
  // s1 s2 s3 are values 3 to 5 of the line, d1 d2 d3 values 8 to 10.
  const auto& line = value_names::kSignal;
  const std::string names[] = {std::string(line[2]), std::string(line[3]), std::string(line[4]),
                               std::string(line[7]), std::string(line[8]), std::string(line[9])};
  // Each pair of aspects is kept as first * 10 + second in 16 bits. For example, s1 1 with d1 12
  // is kept as 22, which reads back as 2 and 2.
  for (int i = 0; i < 3; ++i) {
    const std::int64_t first = aspects[i];
    const std::int64_t second = aspects[i + 3];
    const std::int16_t word = low16(first * 10 + second);
    const std::string kept = std::string(names[i]) + " * 10 + " + names[i + 3] + " = " + n(word);
    if (second < 0 || second > kLargestDigit) {
      found.push_back({kWarnSignalDigit, 8 + i, 8 + i,
                       std::string(names[i + 3]) + " = " + n(second) + " is not a digit 0 to 9: the cell keeps " +
                           kept + ", which reads as " + names[i] + " = " + n(word / 10) + ", " + names[i + 3] + " = " +
                           n(word % 10)});
    }
    if (first < 0) {
      found.push_back({kWarnSignalDigit, 3 + i, 3 + i,
                       std::string(names[i]) + " = " + n(first) + " is below 0: the cell keeps " + kept});
    }
  }
  // With both codes from 0 to 2, the group is a single digit from 0 to 8. sx 3 with dx 1 gives 10,
  // which carries into rapp.
  const std::int64_t group = std::int64_t{s.sx} * 3 + s.dx;
  for (const NamedValue& code : {NamedValue{s.sx, 2}, NamedValue{s.dx, 7}}) {
    if (code.value < 0 || code.value > kLargestGroupCode) {
      found.push_back({kWarnSignalGroup, code.number, code.number,
                       std::string(code.name(value_names::kSignal)) + " = " + n(code.value) + " is outside 0 to 2: the group sx * 3 + dx = " +
                           n(group) + " is not one digit and spills into rapp (rapp * 10 + group = " +
                           n(low16(std::int64_t{s.rapp} * 10 + low16(group))) + ")"});
    }
  }
  // The tempo is looked at only when sx is 2. A tempo of 1 to kHighestRaisedTime is raised, and
  // any other tempo outside 0 to 255 loses its high bits.
  if (s.sx == 2 && s.tempo >= 1 && s.tempo <= kHighestRaisedTime) {
    found.push_back({kWarnSignalTime, 11, 11, "tempo " + n(s.tempo) + " is raised to " + n(kRaisedSignalTime) + ": use 0 or " + n(kRaisedSignalTime) + " to 255"});
  } else if (s.sx == 2 && !fits8(s.tempo)) {
    found.push_back(
        {kWarnSignalTime, 11, 11,
         "tempo " + n(s.tempo) + " is outside 0 to 255: only its low 8 bits are kept, " + n(low8(s.tempo))});
  }
  return found;
}

Findings check_speed_board(const SpeedBoardValues& b) {
  Findings found;
  const std::int32_t speeds[] = {b.vas, b.vbs, b.vcs, b.vad, b.vbd, b.vcd};
  const int numbers[] = {2, 3, 4, 6, 7, 8};
  // Each speed gets at most one finding: the range check comes first, and the step check only runs
  // for speeds inside the range.
  for (int i = 0; i < 6; ++i) {
    const std::int64_t v = speeds[i];
    std::string what;
    if (v < 0 || v > kMaxBoardSpeed) {
      what = " is outside 0 to 495: a board keeps each speed / 5 in two digits";
    } else if (v % kSpeedStep != 0) {
      what = " is not a multiple of 5: it is kept as " + n(speed_of(static_cast<int>(stored_speed(v)))) + " km/h";
    }
    if (!what.empty())
      found.push_back({kWarnSpeedBoardValue, numbers[i], numbers[i],
                       std::string(value_names::kSpeedBoard[static_cast<std::size_t>(numbers[i] - 1)]) + " = " + n(v) +
                           what});
  }
  // Both stripe counts share one word as tens and units, so each must be a single digit.
  for (const NamedValue& stripes : {NamedValue{b.strisces, 5}, NamedValue{b.strisced, 9}}) {
    if (stripes.value < 0 || stripes.value > kLargestDigit) {
      found.push_back({kWarnSpeedBoardValue, stripes.number, stripes.number,
                       std::string(stripes.name(value_names::kSpeedBoard)) + " = " + n(stripes.value) +
                           " is not a digit 0 to 9: the board keeps strisces * 10 + " +
                           "strisced = " + n(low16(std::int64_t{b.strisces} * 10 + b.strisced))});
    }
  }
  return found;
}

Findings check_mountain_kind(std::int32_t kind) {
  if (kind == 1 || kind == 2 || kind == 11 || kind == 12) return {};
  // A kind above 10 is kept as kind - 10 with markers. For example, 13 is kept as 3 with markers,
  // and 5 stays 5.
  const std::int64_t kept = kind > 10 ? std::int64_t{kind} - 10 : kind;
  return {{kWarnMountainKind, 3, 3,
           "kind " + n(kind) + " is not 1, 2, 11 or 12: the cells keep kind " + n(low8(kept)) +
               (kind > 10 ? ", with markers" : "")}};
}

Findings check_slowdown(const SlowdownValues& s) {
  Findings found;
  // A negative length and an end in the start cell exclude each other, so at most one of them is
  // reported.
  if (s.l < 0) {
    found.push_back({kWarnSlowdownValue, 3, 3,
                     "the length " + n(s.l) + " is negative: the slowdown ends at " + n(std::int64_t{s.x} + s.l) +
                         " m, before its start"});
  } else if (cell_after(std::int64_t{s.x} + s.l) == cell_after(s.x)) {
    found.push_back({kWarnSlowdownValue, 3, 3,
                     "the length " + n(s.l) + " puts the end in the start cell " + n(cell_after(s.x)) +
                         ": the start replaces the end"});
  }
  if (s.v < 0) found.push_back({kWarnSlowdownValue, 2, 2, "the speed " + n(s.v) + " is below 0"});
  for (const NamedValue& word : {NamedValue{s.v, 2}, NamedValue{s.f_tt, 4}, NamedValue{s.d_v, 6}}) {
    if (!fits16(word.value)) {
      found.push_back({kWarnSlowdownValue, word.number, word.number,
                       std::string(word.name(value_names::kSlowdown)) + " = " + n(word.value) +
                           " does not fit 16 bits: only its low 16 bits are kept, " + n(low16(word.value))});
    }
  }
  return found;
}

// first is the value number of the hours. Only the first part out of range is reported. For
// example, 0:75:0 is kept as 01:15:00.
Findings check_time(std::int64_t hours, std::int64_t minutes, std::int64_t seconds, int first, int warning) {
  struct Part {
    std::int64_t value;
    std::int64_t largest;
    const char* name;
  };
  const Part parts[] = {{hours, 23, "hours"}, {minutes, 59, "minutes"}, {seconds, 59, "seconds"}};
  for (int i = 0; i < 3; ++i) {
    const Part& p = parts[i];
    if (p.value >= 0 && p.value <= p.largest) continue;
    const std::int64_t total = (hours * 60 + minutes) * 60 + seconds;
    return {{warning, first + i, first + i,
             std::string(p.name) + " " + n(p.value) + " is outside 0 to " + n(p.largest) + ": the time " + n(hours) +
                 ":" + n(minutes) + ":" + n(seconds) + " is kept as " + clock(total) +
                 (total >= kSecondsPerDay || total < 0 ? ", outside the day" : "")}};
  }
  return {};
}

// ASCII bytes are skipped. The first non-ASCII byte that starts a valid UTF-8 sequence, or that
// Windows-1252 leaves undefined, returns the one finding. Any other byte is accepted.
Findings check_text(std::string_view text, int value) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) continue;
    if (const std::size_t length = utf8_sequence(text, i); length > 0) {
      // The message is Windows-1252 like the text it quotes: the bytes as the
      // simulator shows them, and the character they meant.
      const std::string_view bytes = text.substr(i, length);
      return {
          {kWarnNotWindows1252, value, value,
           "the text holds UTF-8 bytes: " + meant(bytes) + " shows as '" + std::string(bytes) + "' in the simulator"}};
    }
    if (undefined_in_windows1252(c)) {
      return {{kWarnNotWindows1252, value, value,
               "the text holds the byte " + n(c) + ", which is no character of Windows-1252"}};
    }
  }
  return {};
}

Findings check_curve_keyword(std::string_view token) {
  const std::string lower = lower_cp1252(token);
  const auto first = lower.find_first_not_of(" \t");
  const auto last = lower.find_last_not_of(" \t");
  // After trimming, only "curva" followed by s or d and a digit from 1 to 6, seven characters in
  // all, counts as plain.
  const std::string bare = first == std::string::npos ? std::string() : lower.substr(first, last - first + 1);
  const bool plain = bare.size() == 7 && bare.rfind("curva", 0) == 0 && (bare[5] == 's' || bare[5] == 'd') &&
                     bare[6] >= '1' && bare[6] <= '6';
  if (plain) return {};
  char digit = 0;
  // The digits are tried from 1 upward, so the lowest digit present wins: "curvas12" is read as
  // curvas1, and "curva d 3" is read as curvad3. A token with no digit from 1 to 6 gets no
  // warning.
  for (char d : std::string_view("123456")) {
    if (lower.find(d) != std::string::npos) {
      digit = d;
      break;
    }
  }
  if (digit == 0) return {};
  const std::string read_as = std::string(lower.find('s') != std::string::npos ? "curvas" : "curvad") + digit;
  return {{kWarnCurveKeyword, 0, 0,
           "'" + std::string(token) + "' is read as " + read_as +
               ": the lowest class digit counts, and any letter s turns the curve the way of curvas"}};
}

Findings check_speed_limit(std::int32_t kmh) {
  // Only multiples of 5 from 0 upward are kept unchanged.
  if (kmh % kSpeedStep == 0 && kmh >= 0) return {};
  return {{kWarnProfileValue, 2, 2,
           "the speed " + n(kmh) + " km/h is kept in steps of 5, as " +
               n(speed_of(static_cast<int>(stored_speed(kmh)))) + " km/h"}};
}

Findings check_adhesion(std::int32_t adhesion) {
  if (fits8(adhesion)) return {};
  return {{kWarnProfileValue, 2, 2,
           "the adhesion " + n(adhesion) + " is outside 0 to 255: only its low 8 bits are kept, " + n(low8(adhesion))}};
}

Findings check_abbattimento_value(std::int32_t value) {
  if (fits16(value)) return {};
  return {{kWarnProfileValue, 2, 2,
           "the value " + n(value) + " does not fit 16 bits: only its low 16 bits are kept, " + n(low16(value))}};
}

Findings check_coaches(std::int32_t coaches) {
  // Fewer than one coach is warned about, but the value is not changed here.
  if (coaches >= 1) return {};
  return {{kWarnTrainSetting, 1, 1, "a train of " + n(coaches) + " coaches: give 1 or more"}};
}

}  // namespace sb
