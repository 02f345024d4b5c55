#pragma once
// The JSON forms of the three file views, kept apart so that only the code
// that builds JSON pays for its header.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/model.h"
#include "views/track_cells.h"

namespace sb {

/// {"file", "kind": "track", cells, stamps, counts, objects, slowdowns, profiles}.
/// `elements`: the objects as their description lines give them (with the
/// profile beside the track in `header`, if any). `window`: the stretch shown.
nlohmann::ordered_json track_json(const std::string& path, const std::vector<TrackCell>& track,
                                  const ScenarioHeader* header = nullptr, TrackWindow window = {});
/// {"file", "kind": "profile", settings, stations, boards, stamp and code}.
nlohmann::ordered_json profile_json(const std::string& path, const ScenarioHeader& header);
/// {"file", "kind": "line-image", points, length, bounding box, value kinds}.
nlohmann::ordered_json line_image_json(const std::string& path, const Grid& grid);

}  // namespace sb
