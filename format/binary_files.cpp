#include "format/binary_files.h"

#include "format/byte_writer.h"

namespace sb {
namespace {

void put_value(ByteWriter& w, const GridValue& v) {
  w.i16(static_cast<std::int16_t>(v.kind));
  if (v.kind == ValueKind::kWhole) w.i16(static_cast<std::int16_t>(v.value));
  if (v.kind == ValueKind::kReal) w.f64(v.value);
}

void put_entry(ByteWriter& w, const HeaderEntry& e) {
  w.u8(e.byte1);
  w.i32(e.number1);
  w.i32(e.number2);
  w.i32(e.number3);
  w.u8(e.byte2);
  w.text(e.text);
  w.i16(e.word1);
  w.i16(e.word2);
  w.i16(e.word3);
  w.i16(e.word4);
  w.i16(e.word5);
  w.u8(e.byte3);
  w.u8(e.byte4);
  w.u8(e.byte5);
  w.u8(e.byte6);
  w.i32(e.number4);
}

void put_cell(ByteWriter& w, const TrackCell& c) {
  w.u8(c.type);
  w.i16(c.word1);
  w.i16(c.word2);
  w.i16(c.word3);
  w.i16(c.word4);
  w.u8(c.signal_time);
  w.u8(c.approach_mark);
  w.u8(c.mountain_kind);
  w.u8(c.speed_limit);
  w.u8(c.gradient);
  w.u8(c.adhesion);
}

std::size_t value_size(const GridValue& v) {
  switch (v.kind) {
    case ValueKind::kWhole: return 4;
    case ValueKind::kReal: return 10;
    default: return 2;
  }
}

}  // namespace

void encode_line_image(const Grid& grid, const ByteSink& sink) {
  constexpr std::size_t kPiece = 64 * 1024;
  constexpr std::size_t kLargestValue = 10;
  std::string piece(kPiece, '\0');
  std::size_t used = 0;
  auto encode_all = [&](const std::vector<GridValue>& values) {
    for (const GridValue& v : values) {
      if (kPiece - used < kLargestValue) {
        sink(std::string_view(piece.data(), used));
        used = 0;
      }
      const std::size_t size = value_size(v);
      ByteWriter w(piece.data() + used, size);
      put_value(w, v);
      used += size;
    }
  };
  encode_all(grid.x);
  encode_all(grid.y);
  if (used > 0) sink(std::string_view(piece.data(), used));
}

std::string encode_line_image(const Grid& grid) {
  std::size_t size = 0;
  for (const GridValue& v : grid.x) size += value_size(v);
  for (const GridValue& v : grid.y) size += value_size(v);
  std::string out;
  out.reserve(size);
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
    // The largest grid is some 20 MB on disk: stream it rather than hold it twice.
    files.push_back({id.line_image_file(), [&model](const ByteSink& sink) { encode_line_image(model.grid, sink); }});
  }
  files.push_back({id.profile_file(), [&model](const ByteSink& sink) { sink(encode_profile(model.header)); }});
  files.push_back({id.track_file(), [&model](const ByteSink& sink) { sink(encode_track(model.track)); }});
  // One set: the simulator must never find the files of two builds side by side.
  folder.replace_all(files);
}

}  // namespace sb
