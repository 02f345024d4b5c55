#pragma once
// What a track file holds: the objects placed in its cells and the per-cell
// profiles, as a table and as JSON.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "analysis/track_slowdowns.h"
#include "model/model.h"
#include "model/record_fields.h"
#include "views/track_cells.h"

namespace sb {

/// Cell 1 carries the format stamp and the plain competition code.
std::int16_t track_format_stamp(const std::vector<TrackCell>& track);
std::int16_t track_competition_code(const std::vector<TrackCell>& track);

/// The listing of a track: its objects, cell by cell and as their
/// description lines give them, its slowdowns and per-cell profiles, limited
/// to `window`. `header`: the profile beside it, for the texts of its boards.
void print_track(std::ostream& out, const std::string& path, const std::vector<TrackCell>& track,
                 const ScenarioHeader* header = nullptr, TrackWindow window = {});

/// Everything about one position: the cell it lies in and the objects whose
/// description lines wrote this position.
void print_track_position(std::ostream& out, const std::string& path, const std::vector<TrackCell>& track,
                          const ScenarioHeader* header, std::int64_t metre);

}  // namespace sb
