// The field tables of the two binary records drive the writer, the decoder,
// the comparisons and the views: these tests hold the tables to the record
// sizes and to the fields of the structs.

#include <cstdint>
#include <set>
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "format/binary_decoder.h"
#include "format/binary_files.h"
#include "model/record_fields.h"

namespace sb {
namespace {

// Gives the bytes a field of type T takes in a record: its sizeof, or only the two-byte length for
// a string. The text after the length is not counted, so the entry table is compared with the base
// size.
template <typename T>
std::size_t width_of() {
  if constexpr (std::is_same_v<T, std::string>) return 2;  // the length before the text
  return sizeof(T);
}

TEST(RecordFields, TheTablesAddUpToTheRecordSizes) {
  std::size_t cell = 0;
  std::set<std::string> names;
  for_each_cell_field([&](const auto& f) {
    // Applying the member pointer to a default cell gives the field's type; remove_cvref strips
    // the reference the expression yields. A repeated name fails because set::insert then returns
    // false.
    cell += width_of<std::remove_cvref_t<decltype(TrackCell{}.*f.member)>>();
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
  });
  EXPECT_EQ(cell, kTrackRecordSize);
  std::size_t entry = 0;
  names.clear();
  for_each_entry_field([&](const auto& f) {
    entry += width_of<std::remove_cvref_t<decltype(HeaderEntry{}.*f.member)>>();
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
  });
  EXPECT_EQ(entry, kHeaderRecordBaseSize);
}

TEST(RecordFields, EveryFieldOfACellRoundTripsAndOnlyTheObjectFieldsMakeAnObject) {
  int index = 0;
  for_each_cell_field([&](const auto& f) {
    std::vector<TrackCell> track(3);
    // Writing 7 into the middle cell of three checks that the field is written and read back at
    // its own place, with zero cells on either side.
    track[1].*f.member = 7;
    // Only the first kCellObjectFields fields in table order make has_object true, so the object
    // fields must stay at the front of the table.
    EXPECT_EQ(has_object(track[1]), index < kCellObjectFields) << f.name;
    const std::string bytes = encode_track(track);
    ASSERT_EQ(bytes.size(), 3 * kTrackRecordSize);
    EXPECT_EQ(decode_track(bytes, "t.dat"), track) << f.name;
    // The one changed field is named by the comparison, and no other.
    std::vector<std::string> changed;
    // Comparing with a default cell must name exactly the one field set, so each field is reached
    // once by the comparison.
    for_each_changed_field(TrackCell{}, track[1], [&](const char* name, const auto&, const auto&) {
      changed.push_back(name);
    });
    EXPECT_EQ(changed, std::vector<std::string>{f.name});
    ++index;
  });
  // The cell table holds 11 fields; adding or removing one must change this count.
  EXPECT_EQ(index, 11);
}

TEST(RecordFields, EveryFieldOfAnEntryRoundTripsAndOnlyTheTextHoldsNoValue) {
  int index = 0;
  for_each_entry_field([&](const auto& f) {
    ScenarioHeader header;
    using Value = std::remove_cvref_t<decltype(HeaderEntry{}.*f.member)>;
    // The branch is chosen at compile time, so only string fields are given text and the other
    // fields are given a number.
    if constexpr (std::is_same_v<Value, std::string>) {
      header[3].*f.member = "ABC";
      EXPECT_FALSE(holds_values(header[3]));
    } else {
      header[3].*f.member = 5;
      EXPECT_TRUE(holds_values(header[3])) << f.name;
    }
    EXPECT_EQ(decode_profile(encode_profile(header), "p.sim"), header) << f.name;
    int changes = 0;
    for_each_changed_field(HeaderEntry{}, header[3], [&](const char* name, const auto&, const auto&) {
      EXPECT_STREQ(name, f.name);
      ++changes;
    });
    EXPECT_EQ(changes, 1) << f.name;
    ++index;
  });
  // The entry table holds 16 fields.
  EXPECT_EQ(index, 16);
}

TEST(RecordFields, EveryCellTypeHasOneName) {
  std::set<std::string> names;
  // Every byte value is tried; the 12 names found must all differ, and type 9 has no name.
  for (int type = 0; type < 256; ++type) {
    const char* word = cell_type_word(static_cast<std::uint8_t>(type));
    if (word != nullptr) {
      EXPECT_TRUE(names.insert(word).second) << word;
    }
  }
  EXPECT_EQ(names.size(), 12u);
  EXPECT_STREQ(cell_type_word(kEmptyCell), "empty");
  EXPECT_EQ(cell_type_word(9), nullptr);
}

}  // namespace
}  // namespace sb
