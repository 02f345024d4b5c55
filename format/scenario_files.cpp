/*
 * Tells the three binary scenario file kinds apart by option or file name, reads each whole from
 * disk with a size cap for its kind, and decodes it. load_scenario reads one scenario from a
 * folder in a fixed order: the line image, then its coordinate check, then the profile and the
 * track, and last the check that the track's cell count fits the grid's point count.
 * check_route_coordinates walks each grid half's stored bytes value by value. It keeps a running
 * file offset, so a refusal points at the bytes of the bad real.
 */
#include "format/scenario_files.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <utility>

#include "model/scenario_identity.h"
#include "model/track.h"
#include "platform/input_file.h"

namespace sb {
namespace {

constexpr std::string_view kLineImageSuffix = "_linea.dat";

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// The track has cells 0 to r(T / 50) for the grid's points 0 to T.
void check_same_route(const ScenarioFiles& files, const std::string& track_path, const std::string& grid_name) {
  const auto points = static_cast<std::int64_t>(files.grid.points());
  // Signed arithmetic, so an empty grid gives points - 1 = -1 rather than a wrapped unsigned
  // value. For example, 1001 points give T = 1000, and r(1000 / 50) + 1 = 21 cells are expected.
  const std::int64_t cells = std::int64_t{track_upper_for(points - 1)} + 1;
  if (cells == static_cast<std::int64_t>(files.track.size())) return;
  throw DecodeError(track_path, 0,
                    std::to_string(cells) + " cells to match the " + std::to_string(points) + " points of " + grid_name,
                    std::to_string(files.track.size()));
}

/// The shortest text that reads back as the same double ("1e+300", "nan").
std::string real_text(double v) {
  char text[32];
  // With no format given, to_chars writes the shortest round-trip form, and 32 bytes hold the
  // longest of these for a double.
  const auto result = std::to_chars(text, text + sizeof text, v);
  return std::string(text, result.ptr);
}

}  // namespace

std::string_view kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::kTrack: return "track";
    case FileKind::kProfile: return "profile";
    case FileKind::kLineImage: return "line-image";
  }
  // Reached only for a value outside the three enumerators.
  return "";
}

std::optional<FileKind> kind_from_option(std::string_view name) {
  for (FileKind kind : {FileKind::kTrack, FileKind::kProfile, FileKind::kLineImage}) {
    if (kind_name(kind) == name) return kind;
  }
  return std::nullopt;
}

std::optional<FileKind> kind_from_file_name(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  // The line image test comes first because its suffix also ends in ".dat". The length test keeps
  // a bare "_linea.dat" from counting as a line image.
  if (name.size() > kLineImageSuffix.size() && ends_with(name, kLineImageSuffix)) return FileKind::kLineImage;
  if (name.size() > 4 && ends_with(name, ".sim")) return FileKind::kProfile;
  if (name.size() > 4 && ends_with(name, ".dat")) return FileKind::kTrack;
  return std::nullopt;
}

std::size_t largest_file(FileKind kind) {
  switch (kind) {
    case FileKind::kTrack: return kLargestTrack;
    case FileKind::kProfile: return kLargestProfile;
    case FileKind::kLineImage: break;
  }
  return kLargestLineImage;
}

std::string read_binary_file(const std::filesystem::path& path, FileKind kind) {
  return read_regular_file(path, largest_file(kind), "the largest " + std::string(kind_name(kind)) + " file");
}

DecodedFile load_scenario_file(const std::string& path, FileKind kind) {
  const std::string bytes = read_binary_file(path, kind);
  switch (kind) {
    case FileKind::kTrack: return {path, kind, decode_track(bytes, path)};
    case FileKind::kProfile: return {path, kind, decode_profile(bytes, path)};
    case FileKind::kLineImage: break;
  }
  return {path, kind, decode_line_image(bytes, path)};
}

void check_route_coordinates(const Grid& grid, const std::string& file_name) {
  std::size_t offset = 0;  // of the half in the file
  for (const auto& [half, axis] : {std::pair{&grid.x, 'x'}, std::pair{&grid.y, 'y'}}) {
    // Read in order from the bytes the half is held as: a value looked up by
    // its index costs a search, two million times over on the largest line.
    const std::string_view bytes = half->stored_bytes();
    std::size_t point = 0;
    for (std::size_t at = 0; at < bytes.size(); ++point) {
      const auto kind = static_cast<ValueKind>(bytes[at]);
      if (kind == ValueKind::kReal) {
        std::uint64_t bits = 0;
        // A real's eight little-endian bytes start two bytes after its kind tag, which is also the
        // offset a refusal reports.
        for (int k = 0; k < 8; ++k) bits |= std::uint64_t{static_cast<unsigned char>(bytes[at + 2 + k])} << (8 * k);
        const auto v = std::bit_cast<double>(bits);
        if (!is_route_coordinate(v)) {
          throw DecodeError(file_name, offset + at + 2,
                            "a coordinate within " + std::to_string(static_cast<long long>(kFarthestCoordinate)) +
                                " m of the start (" + axis + " of point " + std::to_string(point) + ")",
                            real_text(v));
        }
      }
      // point counts every value, empty ones included, so the point a refusal names is the value's
      // index in the half.
      at += stored_size(kind);
    }
    // Advances by the half's full size in the file, not by its stored bytes, because the trailing
    // empty values are written after those bytes.
    offset += half->byte_size();
  }
}

ScenarioFiles load_scenario(const std::filesystem::path& dir, const std::string& line_name,
                            const std::string& train_number) {
  const ScenarioIdentity id{line_name, train_number};
  // The path built here is the one the decoder names in a refusal, and the read is capped by the
  // file's kind.
  auto decode = [&dir](const std::string& name, FileKind kind, auto decoder) {
    const std::string path = (dir / name).string();
    return decoder(read_binary_file(path, kind), path);
  };
  ScenarioFiles files;
  files.grid = decode(id.line_image_file(), FileKind::kLineImage, decode_line_image);
  // Checked before the other two files are read, so a bad grid is refused without touching them.
  check_route_coordinates(files.grid, (dir / id.line_image_file()).string());
  files.header = decode(id.profile_file(), FileKind::kProfile, decode_profile);
  files.track = decode(id.track_file(), FileKind::kTrack, decode_track);
  check_same_route(files, (dir / id.track_file()).string(), id.line_image_file());
  return files;
}

}  // namespace sb
