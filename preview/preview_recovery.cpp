/*
 * Renders a recovered build's left-out lines, and the origin of a kept picture, as JSON for the
 * page. Both functions only copy fields, and ordered_json keeps the keys in the order written.
 */
#include "preview/preview_recovery.h"

namespace sb {

nlohmann::ordered_json left_out_json(const RecoveredBuild& build) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const LeftOutLines& lines : build.left_out) {
    // Any file other than kLine is labelled "train". A missing position becomes JSON null rather
    // than an absent key, so every entry carries the same six keys.
    list.push_back({{"file", lines.file == DescriptionFile::kLine ? "line" : "train"},
                    {"line", lines.first_line},
                    {"last_line", lines.last_line},
                    {"code", lines.code},
                    {"position_m", lines.position_m ? nlohmann::ordered_json(*lines.position_m) : nullptr},
                    {"label", left_out_label(lines)}});
  }
  return list;
}

nlohmann::ordered_json kept_picture_json(const PreviewPicture& picture, const std::string& reason) {
  return {{"build", picture.build}, {"hash", picture.hash}, {"built_at", picture.built_at}, {"reason", reason}};
}

}  // namespace sb
