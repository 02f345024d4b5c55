#pragma once
// The fields of the two binary records, each listed once in file order with
// the name an author reads: the writer, the decoder, the comparisons and the
// views all walk these lists, so no side can leave a field out or name it
// another way.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "model/header.h"
#include "model/track.h"

namespace sb {

/// One field of a record: its name as shown, and where the record keeps it.
template <typename Record, typename Value>
struct RecordField {
  const char* name;
  Value Record::*member;
};

/// Calls `visit` with each field of a track cell, in file order. Fields 1 to
/// 6 (type to approach mark) describe the object placed in the cell.
template <typename Visit>
constexpr void for_each_cell_field(Visit&& visit) {
  visit(RecordField<TrackCell, std::uint8_t>{"type", &TrackCell::type});
  visit(RecordField<TrackCell, std::int16_t>{"word 1", &TrackCell::word1});
  visit(RecordField<TrackCell, std::int16_t>{"word 2", &TrackCell::word2});
  visit(RecordField<TrackCell, std::int16_t>{"word 3", &TrackCell::word3});
  visit(RecordField<TrackCell, std::int16_t>{"word 4", &TrackCell::word4});
  visit(RecordField<TrackCell, std::uint8_t>{"signal time", &TrackCell::signal_time});
  visit(RecordField<TrackCell, std::uint8_t>{"approach mark", &TrackCell::approach_mark});
  visit(RecordField<TrackCell, std::uint8_t>{"mountain kind", &TrackCell::mountain_kind});
  visit(RecordField<TrackCell, std::uint8_t>{"speed limit", &TrackCell::speed_limit});
  visit(RecordField<TrackCell, std::uint8_t>{"gradient", &TrackCell::gradient});
  visit(RecordField<TrackCell, std::uint8_t>{"adhesion", &TrackCell::adhesion});
}

/// How many of the cell's fields, from the first, describe its object.
inline constexpr int kCellObjectFields = 7;

/// Calls `visit` with each field of a header entry, in file order.
template <typename Visit>
constexpr void for_each_entry_field(Visit&& visit) {
  visit(RecordField<HeaderEntry, std::uint8_t>{"byte field 1", &HeaderEntry::byte1});
  visit(RecordField<HeaderEntry, std::int32_t>{"number 1", &HeaderEntry::number1});
  visit(RecordField<HeaderEntry, std::int32_t>{"number 2", &HeaderEntry::number2});
  visit(RecordField<HeaderEntry, std::int32_t>{"number 3", &HeaderEntry::number3});
  visit(RecordField<HeaderEntry, std::uint8_t>{"byte field 2", &HeaderEntry::byte2});
  visit(RecordField<HeaderEntry, std::string>{"text", &HeaderEntry::text});
  visit(RecordField<HeaderEntry, std::int16_t>{"word 1", &HeaderEntry::word1});
  visit(RecordField<HeaderEntry, std::int16_t>{"word 2", &HeaderEntry::word2});
  visit(RecordField<HeaderEntry, std::int16_t>{"word 3", &HeaderEntry::word3});
  visit(RecordField<HeaderEntry, std::int16_t>{"word 4", &HeaderEntry::word4});
  visit(RecordField<HeaderEntry, std::int16_t>{"word 5", &HeaderEntry::word5});
  visit(RecordField<HeaderEntry, std::uint8_t>{"byte field 3", &HeaderEntry::byte3});
  visit(RecordField<HeaderEntry, std::uint8_t>{"byte field 4", &HeaderEntry::byte4});
  visit(RecordField<HeaderEntry, std::uint8_t>{"byte field 5", &HeaderEntry::byte5});
  visit(RecordField<HeaderEntry, std::uint8_t>{"byte field 6", &HeaderEntry::byte6});
  visit(RecordField<HeaderEntry, std::int32_t>{"number 4", &HeaderEntry::number4});
}

/// Calls `visit(name, a_value, b_value)` for each field, in file order, in
/// which the two records differ: the one comparison of two cells or entries.
template <typename Visit>
void for_each_changed_field(const TrackCell& a, const TrackCell& b, Visit&& visit) {
  for_each_cell_field([&](const auto& field) {
    if (a.*field.member != b.*field.member) visit(field.name, a.*field.member, b.*field.member);
  });
}
template <typename Visit>
void for_each_changed_field(const HeaderEntry& a, const HeaderEntry& b, Visit&& visit) {
  for_each_entry_field([&](const auto& field) {
    if (a.*field.member != b.*field.member) visit(field.name, a.*field.member, b.*field.member);
  });
}

/// True when any field describing the cell's object (type, payload words,
/// signal time, approach mark) is set.
inline bool has_object(const TrackCell& cell) {
  bool set = false;
  int index = 0;
  for_each_cell_field([&](const auto& field) {
    if (index++ < kCellObjectFields && cell.*field.member != 0) set = true;
  });
  return set;
}

/// True when any field of the entry but its text is set.
inline bool holds_values(const HeaderEntry& entry) {
  bool set = false;
  for_each_entry_field([&](const auto& field) {
    if constexpr (!std::is_same_v<std::remove_cvref_t<decltype(entry.*field.member)>, std::string>) {
      if (entry.*field.member != 0) set = true;
    }
  });
  return set;
}

/// "signal", "slowdown end", …, the one name of each cell type; nullptr for a
/// type that has none.
const char* cell_type_word(std::uint8_t type);

}  // namespace sb
