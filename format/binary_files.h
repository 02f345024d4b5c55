#pragma once
// The three binary scenario files: line image (grid), profile (header), track.
// Little-endian, packed, no header or trailer of their own.

#include <string>

#include "model/model.h"
#include "platform/folder.h"

namespace sb {

/// Size of a track record and of a header record without its text.
inline constexpr std::size_t kTrackRecordSize = 15;
inline constexpr std::size_t kHeaderRecordBaseSize = 34;

/// All x values of points 0 to T, then all y values, each with its kind tag.
std::string encode_line_image(const Grid& grid);
/// The same bytes, handed to `sink` in pieces of at most 64 KiB.
void encode_line_image(const Grid& grid, const ByteSink& sink);
/// The 87 header entries, each 34 bytes plus its text.
std::string encode_profile(const std::array<HeaderEntry, kHeaderEntries>& header);
/// Cells 0 to U, 15 bytes each.
std::string encode_track(const std::vector<TrackCell>& track);

/// Writes the line image (only with the compile flag), the profile and the
/// track, in that order, as one set: each replaces an older file whole, and a
/// failure leaves all the older files in place.
void write_binary_files(const ScenarioModel& model, Folder& folder);

}  // namespace sb
