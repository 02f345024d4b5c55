#pragma once
// What the preview shows of a scenario that does not build whole: the lines
// the check left out, each marked where it would have been, and, when a build
// leaves nothing to draw, the last picture that could be drawn, kept and
// labelled with the reason.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "analysis/check_scenario.h"

namespace sb {

/// The picture of one build: what the page draws (its scene and stations)
/// and which build and sources it comes from. Never changed once made.
struct PreviewPicture {
  nlohmann::ordered_json scene;
  nlohmann::ordered_json stations;
  std::uint64_t build = 0;
  std::string hash;
  std::string built_at;
};

/// The lines the recovered build left out, in the order found: each with its
/// "file" ("line" or "train"), "line", "last_line", "code", "position_m"
/// (null when the error names none) and "label".
nlohmann::ordered_json left_out_json(const RecoveredBuild& build);

/// {"build", "hash", "built_at", "reason"}: whence a kept picture comes and
/// why the build being shown has none of its own.
nlohmann::ordered_json kept_picture_json(const PreviewPicture& picture, const std::string& reason);

}  // namespace sb
