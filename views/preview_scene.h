#pragma once
// What the preview page draws of one build, as JSON: the route plan, the
// profiles and the objects along the track, each with the line of the
// descriptions that made it. The numbers come from the geometry of `plot`
// and the decoding of `inspect`; only code that builds JSON includes this.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "compiler/provenance.h"
#include "model/model.h"

namespace sb {

/// The map gets at most about this many points of the route plan.
inline constexpr std::size_t kSceneRoutePoints = 4000;

/// {"file": "line" | "train" | "post-pass", "line": N}, or null for nothing.
nlohmann::ordered_json source_line_json(SourceLine source);

/// The scene of a build: "length_m", "route" (in centimetres), "track" (as
/// `inspect --json` shows it less what the page never reads, each object with
/// its "source", and its "elements" in the author's values), "elevation_m",
/// "speed_steps", "in_force_steps" (with the slowdowns folded in),
/// "mountains", "stations", "boards", "markers", "signal_markers", "lanes",
/// "provenance" (runs of cells whose profile one line filled, per profile) and
/// "curves". A build that left no track has null for what it would need.
nlohmann::ordered_json preview_scene_json(const ScenarioModel& model, const Provenance& provenance);

/// The lines of a description in UTF-8, without their line ends (CR LF, LF or
/// CR end a line, as when the description is read).
nlohmann::ordered_json description_lines_json(std::string_view windows1252);

}  // namespace sb
