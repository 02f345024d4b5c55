/*
 * Turns the bytes of the three binary scenario files back into the model, reading through a
 * ByteReader that reports a fault by offset, expectation and what was found. A line image is read
 * twice: the first pass checks every kind tag and counts the values up to the cap, the second
 * reads the x half, keeps each point's kind, and checks the y half against those kinds. A profile
 * is read entry by entry, field by field, in the order for_each_entry_field gives, and extra bytes
 * are refused. A track's size is checked before any cell is read.
 */
#include "format/binary_decoder.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "format/byte_reader.h"
#include "model/record_fields.h"

namespace sb {
namespace {

// ---- Line image ----

std::string kind_name(ValueKind kind) {
  // Used only in the message of a y whose kind differs from its x; any other kind falls through to
  // the empty value.
  if (kind == ValueKind::kWhole) return "a whole number";
  if (kind == ValueKind::kReal) return "a real";
  return "an empty value";
}

GridValue read_value(ByteReader& in) {
  // Taken before the tag, so a bad tag is reported where it starts.
  const std::size_t at = in.offset();
  const std::int16_t tag = in.i16("a kind tag");
  // An empty value carries no payload; a whole number is a 16-bit value widened to double, a real
  // a 64-bit float.
  if (tag == static_cast<std::int16_t>(ValueKind::kEmpty)) return {};
  if (tag == static_cast<std::int16_t>(ValueKind::kWhole)) {
    return {ValueKind::kWhole, static_cast<double>(in.i16("a whole number"))};
  }
  if (tag == static_cast<std::int16_t>(ValueKind::kReal)) return {ValueKind::kReal, in.f64("a real")};
  in.fail(at, "kind tag 0, 2 or 5", std::to_string(tag));
}

/// Counts the tagged values, checking every tag and that its value is whole.
std::size_t count_values(std::string_view bytes, const std::string& file) {
  ByteReader in(bytes, file);
  std::size_t count = 0;
  while (in.remaining() > 0) {
    // Checked before each read, so no more than the cap is ever read and the first excess value is
    // reported at its own offset.
    if (count == 2 * kMaxGridPoints) {
      in.fail(in.offset(),
              "at most " + std::to_string(2 * kMaxGridPoints) + " tagged values (x and y of " +
                  std::to_string(kMaxGridPoints) + " points)",
              "more");
    }
    read_value(in);
    ++count;
  }
  return count;
}

/// x and y of a point are always set together, so they share one kind.
void read_y_values(ByteReader& in, Grid& grid, const std::vector<ValueKind>& x_kinds) {
  for (std::size_t i = 0; i < x_kinds.size(); ++i) {
    const std::size_t at = in.offset();
    const GridValue value = read_value(in);
    grid.y.push_back(value);
    const ValueKind x = x_kinds[i];
    const ValueKind y = value.kind;
    if (x != y) in.fail(at, "y of point " + std::to_string(i) + " to be " + kind_name(x) + " like its x", kind_name(y));
  }
}

// ---- Profile ----

// One reader per field width, the inverse of the writer's.
void take_field(ByteReader& in, const char* name, std::uint8_t& v) { v = in.u8(name); }
void take_field(ByteReader& in, const char* name, std::int16_t& v) { v = in.i16(name); }
void take_field(ByteReader& in, const char* name, std::int32_t& v) { v = in.i32(name); }
void take_field(ByteReader& in, const char* name, std::string& v) {
  // The length is read as a signed 16-bit value and taken as unsigned, so any length up to 0xFFFF
  // is possible: a stored -1 reads as 65535.
  const auto length = static_cast<std::uint16_t>(in.i16("text length"));
  v = in.text(length, name);
}

HeaderEntry read_entry(ByteReader& in, int index) {
  // Set first, so any fault inside names the entry it occurred in.
  in.set_record("header entry " + std::to_string(index));
  HeaderEntry e;
  for_each_entry_field([&](const auto& field) { take_field(in, field.name, e.*field.member); });
  return e;
}

// ---- Track ----

// The size is checked first, so the reads of a cell cannot fail.
TrackCell read_cell(ByteReader& in) {
  TrackCell c;
  for_each_cell_field([&](const auto& field) { take_field(in, field.name, c.*field.member); });
  return c;
}

void check_track_size(const ByteReader& in, std::size_t size) {
  // With 15-byte records, a 47-byte file gives 3 whole cells and 2 bytes over, reported at offset
  // 45 as cell 3 being short.
  const std::size_t whole = size / kTrackRecordSize;
  const std::size_t rest = size % kTrackRecordSize;
  if (rest != 0) {
    in.fail(whole * kTrackRecordSize,
            std::to_string(kTrackRecordSize) + " bytes (the record of cell " + std::to_string(whole) + ")",
            std::to_string(rest));
  }
  if (whole < kMinTrackCells) {
    in.fail(size, "at least " + std::to_string(kMinTrackCells) + " cells", std::to_string(whole));
  }
  if (whole > kMaxTrackCells) {
    // Reported at the offset where the first cell past the limit begins.
    in.fail(kMaxTrackCells * kTrackRecordSize, "at most " + std::to_string(kMaxTrackCells) + " cells",
            std::to_string(whole));
  }
}

}  // namespace

Grid decode_line_image(std::string_view bytes, const std::string& file_name) {
  const std::size_t count = count_values(bytes, file_name);
  ByteReader in(bytes, file_name);
  // The first pass has already refused any bad tag, so from here only the count can still make the
  // file fail.
  if (count == 0) in.fail(0, "at least one point (an x and a y value)", "an empty file");
  if (count % 2 != 0) {
    // Six values make three points: values 0 to 2 are the x values and 3 to 5 the y values.
    in.fail(bytes.size(), "an even number of tagged values (all x values, then all y values)", std::to_string(count));
  }
  Grid grid;
  for (GridHalf* half : {&grid.x, &grid.y}) half->reserve(count / 2);
  std::vector<ValueKind> x_kinds(count / 2);  // kept aside: looking each up again costs a search
  for (ValueKind& kind : x_kinds) {
    const GridValue value = read_value(in);
    grid.x.push_back(value);
    kind = value.kind;
  }
  read_y_values(in, grid, x_kinds);
  return grid;
}

ScenarioHeader decode_profile(std::string_view bytes, const std::string& file_name) {
  ByteReader in(bytes, file_name);
  ScenarioHeader header;
  for (int i = 0; i < kHeaderEntries; ++i) header[static_cast<std::size_t>(i)] = read_entry(in, i);
  if (in.remaining() > 0) {
    in.fail(in.offset(), "the end of the file after " + std::to_string(kHeaderEntries) + " header entries",
            std::to_string(in.remaining()) + " more bytes");
  }
  return header;
}

std::vector<TrackCell> decode_track(std::string_view bytes, const std::string& file_name) {
  ByteReader in(bytes, file_name);
  check_track_size(in, bytes.size());
  std::vector<TrackCell> track;
  track.reserve(bytes.size() / kTrackRecordSize);
  while (in.remaining() > 0) track.push_back(read_cell(in));
  return track;
}

}  // namespace sb
