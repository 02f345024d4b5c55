#include "views/inspect_report.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "views/line_image_view.h"
#include "views/profile_view.h"
#include "views/track_view.h"
#include "views/view_json.h"

namespace sb {
namespace {

void print_file(std::ostream& out, const DecodedFile& f) {
  if (const auto* track = std::get_if<std::vector<TrackCell>>(&f.content)) print_track(out, f.path, *track);
  if (const auto* header = std::get_if<ScenarioHeader>(&f.content)) print_profile(out, f.path, *header);
  if (const auto* grid = std::get_if<Grid>(&f.content)) print_line_image(out, f.path, *grid);
}

nlohmann::ordered_json file_json(const DecodedFile& f) {
  if (const auto* track = std::get_if<std::vector<TrackCell>>(&f.content)) return track_json(f.path, *track);
  if (const auto* header = std::get_if<ScenarioHeader>(&f.content)) return profile_json(f.path, *header);
  return line_image_json(f.path, std::get<Grid>(f.content));
}

}  // namespace

void print_inspection(std::ostream& out, const std::vector<DecodedFile>& decoded) {
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    if (i > 0) out << "\n";
    print_file(out, decoded[i]);
  }
}

std::string inspect_json(const std::vector<DecodedFile>& decoded) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const DecodedFile& f : decoded) files.push_back(file_json(f));
  const nlohmann::ordered_json document = {{"files", files}};
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sb
