#include "format/scenario_files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "model/scenario_identity.h"
#include "model/track.h"
#include "platform/folder.h"

namespace sb {
namespace {

constexpr std::string_view kLineImageSuffix = "_linea.dat";

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// The track has cells 0 to r(T / 50) for the grid's points 0 to T.
void check_same_route(const ScenarioFiles& files, const std::string& track_path, const std::string& grid_name) {
  const auto points = static_cast<std::int64_t>(files.grid.points());
  const std::int64_t cells = std::int64_t{track_upper_for(points - 1)} + 1;
  if (cells == static_cast<std::int64_t>(files.track.size())) return;
  throw DecodeError(track_path, 0,
                    std::to_string(cells) + " cells to match the " + std::to_string(points) + " points of " + grid_name,
                    std::to_string(files.track.size()));
}

}  // namespace

std::string_view kind_name(FileKind kind) {
  switch (kind) {
    case FileKind::kTrack: return "track";
    case FileKind::kProfile: return "profile";
    case FileKind::kLineImage: return "line-image";
  }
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
  if (name.size() > kLineImageSuffix.size() && ends_with(name, kLineImageSuffix)) return FileKind::kLineImage;
  if (name.size() > 4 && ends_with(name, ".sim")) return FileKind::kProfile;
  if (name.size() > 4 && ends_with(name, ".dat")) return FileKind::kTrack;
  return std::nullopt;
}

std::string read_binary_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    throw PlatformFailure("cannot read '" + path.string() + "': " + std::strerror(EISDIR));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PlatformFailure("cannot read '" + path.string() + "': " + std::strerror(errno));
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw PlatformFailure("cannot read '" + path.string() + "': " + std::strerror(errno));
  return bytes;
}

DecodedFile load_scenario_file(const std::string& path, FileKind kind) {
  const std::string bytes = read_binary_file(path);
  switch (kind) {
    case FileKind::kTrack: return {path, kind, decode_track(bytes, path)};
    case FileKind::kProfile: return {path, kind, decode_profile(bytes, path)};
    case FileKind::kLineImage: break;
  }
  return {path, kind, decode_line_image(bytes, path)};
}

ScenarioFiles load_scenario(const std::filesystem::path& dir, const std::string& line_name,
                            const std::string& train_number) {
  const ScenarioIdentity id{line_name, train_number};
  auto decode = [&dir](const std::string& name, auto decoder) {
    const std::string path = (dir / name).string();
    return decoder(read_binary_file(path), path);
  };
  ScenarioFiles files;
  files.grid = decode(id.line_image_file(), decode_line_image);
  files.header = decode(id.profile_file(), decode_profile);
  files.track = decode(id.track_file(), decode_track);
  check_same_route(files, (dir / id.track_file()).string(), id.line_image_file());
  return files;
}

}  // namespace sb
