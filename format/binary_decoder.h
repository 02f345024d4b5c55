#pragma once
// Reads the three binary scenario files back into the scenario model: the
// inverse of the binary writer. Every size and count is checked before use,
// so a damaged file is refused with a message and never read out of range.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "format/binary_files.h"
#include "format/byte_reader.h"
#include "model/model.h"

namespace sb {

/// The longest route a line description allows, and what it takes on disk.
inline constexpr std::size_t kMaxGridPoints = kMaxLineLength + kTrackExtension + 1;
inline constexpr std::size_t kMaxTrackCells =
    (kMaxLineLength + kTrackExtension) / kCellLength + 1;  // an exact multiple
/// Cell 1 carries the format stamp, so a track has at least cells 0 and 1.
inline constexpr std::size_t kMinTrackCells = 2;

/// The largest file of each kind the decoders accept: the longest route, and
/// 87 header entries with the longest text a 16-bit length can give.
inline constexpr std::size_t kLargestLineImage = 2 * kMaxGridPoints * 10;  // a tag and a double each
inline constexpr std::size_t kLargestProfile = kHeaderEntries * (kHeaderRecordBaseSize + std::size_t{0xFFFF});
inline constexpr std::size_t kLargestTrack = kMaxTrackCells * kTrackRecordSize;

/// The grid of a line image file: all x values, then all y values, each with
/// its kind tag. The point count is whatever the file holds; the x and y of a
/// point always share one kind, so a file whose halves disagree is refused.
Grid decode_line_image(std::string_view bytes, const std::string& file_name);

/// The 87 header entries of a profile file, each 34 bytes plus its text;
/// nothing may follow the last one.
ScenarioHeader decode_profile(std::string_view bytes, const std::string& file_name);

/// The cells of a track file: a whole number of 15-byte records, from
/// kMinTrackCells to kMaxTrackCells of them.
std::vector<TrackCell> decode_track(std::string_view bytes, const std::string& file_name);

}  // namespace sb
