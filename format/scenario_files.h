#pragma once
// The three kinds of binary scenario file, told from their names, read from
// disk and decoded.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "format/binary_decoder.h"

namespace sb {

enum class FileKind { kTrack, kProfile, kLineImage };

/// "track", "profile" or "line-image": the names `--kind` takes.
std::string_view kind_name(FileKind kind);
std::optional<FileKind> kind_from_option(std::string_view name);

/// NAME_linea.dat is a line image, *.sim a profile, any other *.dat a track.
std::optional<FileKind> kind_from_file_name(const std::filesystem::path& path);

/// One decoded file with what it holds.
struct DecodedFile {
  std::string path;  ///< as the user named it
  FileKind kind;
  std::variant<std::vector<TrackCell>, ScenarioHeader, Grid> content;
};

/// The largest file of a kind that the decoder accepts.
std::size_t largest_file(FileKind kind);

/// The whole file; throws PlatformFailure naming the file and the reason. Only
/// a regular file is read, and never more than the largest file of its kind.
std::string read_binary_file(const std::filesystem::path& path, FileKind kind);

/// Reads and decodes one file; throws PlatformFailure or DecodeError.
DecodedFile load_scenario_file(const std::string& path, FileKind kind);

/// The three files of one scenario in a folder.
struct ScenarioFiles {
  Grid grid;
  ScenarioHeader header;
  std::vector<TrackCell> track;
};

/// Throws DecodeError at the first real of the grid that is not a coordinate a
/// route plan can hold (is_route_coordinate): nothing can be drawn or measured
/// from it. The message names the file, the point and the value.
void check_route_coordinates(const Grid& grid, const std::string& file_name);

/// Reads and decodes NAME_linea.dat, NAME_NUMBER.sim and NAME_NUMBER.dat from
/// `dir` for a picture: the grid must hold route coordinates and match the
/// track. Throws PlatformFailure or DecodeError.
ScenarioFiles load_scenario(const std::filesystem::path& dir, const std::string& line_name,
                            const std::string& train_number);

}  // namespace sb
