#include "format/binary_files.h"

#include <algorithm>

#include "format/byte_writer.h"
#include "model/record_fields.h"

namespace sb {
namespace {

// One writer per field width; the record's table says which field has which.
void put_field(ByteWriter& w, std::uint8_t v) { w.u8(v); }
void put_field(ByteWriter& w, std::int16_t v) { w.i16(v); }
void put_field(ByteWriter& w, std::int32_t v) { w.i32(v); }
void put_field(ByteWriter& w, const std::string& v) { w.text(v); }

void put_entry(ByteWriter& w, const HeaderEntry& e) {
  for_each_entry_field([&](const auto& field) { put_field(w, e.*field.member); });
}

void put_cell(ByteWriter& w, const TrackCell& c) {
  for_each_cell_field([&](const auto& field) { put_field(w, c.*field.member); });
}

/// The empty values after the last one set: a tag of two zero bytes each.
void put_empty(const ByteSink& sink, std::size_t count) {
  static constexpr std::size_t kPiece = 64 * 1024;
  static const std::string zeros(kPiece, '\0');
  for (std::size_t left = 2 * count; left > 0;) {
    const std::size_t n = std::min(left, kPiece);
    sink(std::string_view(zeros.data(), n));
    left -= n;
  }
}

}  // namespace

void encode_line_image(const Grid& grid, const ByteSink& sink) {
  // The grid already holds the file's bytes: all x values, then all y values.
  for (const GridHalf* half : {&grid.x, &grid.y}) {
    if (!half->stored_bytes().empty()) sink(half->stored_bytes());
    put_empty(sink, half->trailing_empty());
  }
}

std::string encode_line_image(const Grid& grid) {
  std::string out;
  out.reserve(grid.x.byte_size() + grid.y.byte_size());
  encode_line_image(grid, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

std::string encode_profile(const std::array<HeaderEntry, kHeaderEntries>& header) {
  std::size_t size = 0;
  for (const HeaderEntry& e : header) size += kHeaderRecordBaseSize + e.text.size();
  std::string out(size, '\0');
  ByteWriter w(out);
  for (const HeaderEntry& e : header) put_entry(w, e);
  return out;
}

std::string encode_track(const std::vector<TrackCell>& track) {
  std::string out(track.size() * kTrackRecordSize, '\0');
  ByteWriter w(out);
  for (const TrackCell& c : track) put_cell(w, c);
  return out;
}

void write_binary_files(const ScenarioModel& model, Folder& folder) {
  const ScenarioIdentity& id = model.identity;
  std::vector<FileWrite> files;
  if (model.compile_flag != 0) {
    // The largest grid is some 20 MB on disk, already held as its bytes: written as it is.
    files.push_back({id.line_image_file(), [&model](const ByteSink& sink) { encode_line_image(model.grid, sink); }});
  }
  files.push_back({id.profile_file(), [&model](const ByteSink& sink) { sink(encode_profile(model.header)); }});
  files.push_back({id.track_file(), [&model](const ByteSink& sink) { sink(encode_track(model.track)); }});
  // One set: the simulator must never find the files of two builds side by side.
  folder.replace_all(files);
}

}  // namespace sb
