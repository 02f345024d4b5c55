#include "decompiler/station_reading.h"

#include <iterator>
#include <string>

#include "decompiler/refusal.h"
#include "model/model.h"
#include "model/record_fields.h"
#include "model/rounding.h"

namespace sb::decompiler {
namespace {


/// Index of each value of a station line, in the order the parser reads them.
enum StationValue : int {
  kPosition = 0,
  kKind,
  kLength,
  kValue4,
  kValue5,
  kValue6,
  kWord1,
  kWord2,
  kByte3,
  kWord3,
  kWord4,
  kWord5,
  kByte4,
  kHours,
  kMinutes,
  kSeconds,
  kName
};

/// The values stored unchanged, each in its own field of the entry.
void copy_stored_values(const HeaderEntry& e, StationLine& line) {
  auto& v = line.values;
  namespace f = station_field;
  v[kPosition] = e.*f::position;
  v[kKind] = e.*f::kind;
  v[kValue4] = e.byte2;
  v[kValue5] = e.*f::value5;
  v[kValue6] = e.*f::value6;
  v[kWord1] = e.word1;
  v[kWord2] = e.word2;
  v[kByte3] = e.byte3;
  v[kWord3] = e.word3;
  v[kWord4] = e.word4;
  v[kWord5] = e.word5;
  v[kByte4] = e.byte4;
  const std::int64_t t = e.*f::time;
  const std::int64_t hours = floor_div(t, kSecondsPerHour);
  v[kHours] = hours;
  v[kMinutes] = (t - kSecondsPerHour * hours) / kSecondsPerMinute;
  v[kSeconds] = (t - kSecondsPerHour * hours) % kSecondsPerMinute;
  line.name = e.*f::name;
}

/// The length whose area the entry holds, with value 6 as the area shows it;
/// false when no length gives this area (the entry was stored only in part),
/// and the line is then left as it was.
bool complete_area(const HeaderEntry& e, std::int64_t number, StationLine& line) {
  const std::int64_t p = e.number3;
  const std::int64_t kind = e.byte1;
  std::int64_t n = 0;
  std::int64_t value6 = 0;
  bool whole = false;
  if (kind >= 5 && kind <= 8) {
    n = p - e.number1;
    const std::int64_t end = kind <= 6 ? p + kShortStationAreaAfter : p + n;
    whole = n % kStationLengthStep == 0 && e.number2 == end && e.byte5 == 0;
  } else {
    n = 2 * (p - e.number1);
    const std::int64_t extra = e.number2 - (p + n / 2);
    // The first station's value 6 is cleared after it has lengthened the area.
    value6 = number == 1 ? (extra == kCellLength ? 1 : 0) : e.byte5;
    whole = n % kStationLengthStep == 0 && extra == (value6 != 0 ? kCellLength : 0) && (number > 1 || e.byte5 == 0);
  }
  if (whole) {
    line.values[kLength] = n;
    line.values[kValue6] = value6;
  }
  return whole;
}

/// The first value after the last one the entry stored: the parse failed there.
int first_unstored(const HeaderEntry& e) {
  if (!e.text.empty() || e.number4 != 0) return kName + 1;
  const std::int64_t in_order[] = {e.number3, e.byte1, 0,       e.byte2, e.byte6, e.byte5, e.word1,
                                   e.word2,   e.byte3, e.word3, e.word4, e.word5, e.byte4};
  int last = -1;
  for (int i = 0; i < static_cast<int>(std::size(in_order)); ++i) {
    if (in_order[i] != 0) last = i;
  }
  return last + 1;
}

bool forced_values(const StationLine& line, std::int64_t number) {
  const std::int64_t kind = line.values[kKind];
  return number == 1 || line.values[kLength] < kShortStation || (kind >= 5 && kind <= 8);
}

/// The comment of a station line whose values 5 or 6 the compiler forced to 0.
std::string forced_values_note(const StationLine& line, std::int64_t number) {
  const std::int64_t kind = line.values[kKind];
  const std::string six = "value 6 written " + std::to_string(line.values[kValue6]);
  if (number == 1) return "value 5 written 0 and " + six + ": neither is kept for the first station";
  std::string note;
  if (line.values[kLength] < kShortStation) note = "value 5 written 0: not kept for a length below 600";
  if (kind >= 5 && kind <= 8) note += (note.empty() ? "" : "; ") + six + ": not kept for kinds 5 to 8";
  return note;
}

/// Station cell and marks of a whole station, and whether it ends the parse.
void track_effects(StationReading& s, const HeaderEntry& e, const HeaderEntry* previous, std::int64_t upper) {
  const std::int64_t kind = e.byte1;
  if (kind < kFirstHeaderOnlyKind) {
    const double end_cell = e.number2 / static_cast<double>(kCellLength) - 1.0;
    if (r(end_cell) > upper || end_cell <= 1) {
      s.ends_parse = true;  // beyond the track, or too close to its start: no cell, no marks
      return;
    }
    if (kind != 5 && kind != 6) {
      for (int i = 1; i <= 4; ++i) {
        const double y = end_cell - i;
        if (y > 1) s.marks.emplace_back(r(y), static_cast<std::uint8_t>(80 + i));
      }
    }
    s.cell = r(end_cell);
  }
  if (previous != nullptr && std::int64_t{e.number1} - kStationGap < previous->number2) s.ends_parse = true;
}

}  // namespace

std::int64_t count_stations(const ScenarioHeader& header) {
  std::int64_t count = 0;
  for (std::int64_t j = 1; j < kFirstBoardEntry; ++j) {
    if (holds_values(header[static_cast<std::size_t>(j)])) count = j;
  }
  return count;
}

std::vector<StationReading> read_stations(const ScenarioHeader& header, std::int64_t count, std::int64_t board_slot,
                                          std::int64_t upper, std::set<UnknownValue>& unknown) {
  std::vector<StationReading> stations;
  for (std::int64_t j = 1; j <= count; ++j) {
    const HeaderEntry& e = header[static_cast<std::size_t>(j)];
    StationReading s;
    copy_stored_values(e, s.line);
    const bool beyond = e.number3 + kStationMargin > cell_start(upper);
    if (beyond || e.number3 % kCellLength != 0 || !complete_area(e, j, s.line)) {
      // Stored in part: the parse left its loop or stopped on this line.
      s.leaves_parse = beyond;
      s.ends_parse = !beyond;
      if (!beyond && e.number3 % kCellLength == 0) s.line.unreadable_from = first_unstored(e);
      stations.push_back(std::move(s));
      continue;
    }
    if (forced_values(s.line, j)) {
      s.line.canonical = forced_values_note(s.line, j);
      unknown.insert(UnknownValue::kStationForcedValue);
    }
    track_effects(s, e, j > 1 ? &header[static_cast<std::size_t>(j - 1)] : nullptr, upper);
    if (j + 1 >= board_slot) s.ends_parse = true;  // the station table is full
    stations.push_back(std::move(s));
  }
  for (std::size_t i = 0; i + 1 < stations.size(); ++i) {
    require(
        !stations[i].ends_parse && !stations[i].leaves_parse,
        "station " + std::to_string(i + 1) + " ends the parse, yet station " + std::to_string(i + 2) + " follows it");
  }
  return stations;
}

}  // namespace sb::decompiler
