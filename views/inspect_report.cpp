/*
 * Turns decoded scenario files into either terminal tables or one JSON document. Each file is
 * dispatched on which alternative its content variant holds: a track, a profile header or a
 * line-image grid. Both entry points walk the files in order and give each one the first profile
 * found among all of them, so a track's boards get their texts even when the profile comes after
 * the track. The TrackQuery narrows only tracks, to one position or to a from/to window.
 */
#include "views/inspect_report.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "views/line_image_view.h"
#include "views/profile_view.h"
#include "views/track_view.h"
#include "views/view_json.h"

namespace sb {
namespace {

/// The first profile among the files, for the board texts of a track.
const ScenarioHeader* profile_among(const std::vector<DecodedFile>& decoded) {
  for (const DecodedFile& f : decoded) {
    if (const auto* header = std::get_if<ScenarioHeader>(&f.content)) return header;
  }
  return nullptr;
}

void print_file(std::ostream& out, const DecodedFile& f, const ScenarioHeader* profile, const TrackQuery& query) {
  // The checks are independent and the variant holds one alternative, so each file prints one
  // view; an alternative matching none of them prints nothing.
  if (const auto* track = std::get_if<std::vector<TrackCell>>(&f.content)) {
    if (query.at_m) {
      print_track_position(out, f.path, *track, profile, *query.at_m);
    } else {
      print_track(out, f.path, *track, profile, track_window(query.from_m, query.to_m));
    }
  }
  if (const auto* header = std::get_if<ScenarioHeader>(&f.content)) print_profile(out, f.path, *header);
  if (const auto* grid = std::get_if<Grid>(&f.content)) print_line_image(out, f.path, *grid);
}

nlohmann::ordered_json file_json(const DecodedFile& f, const ScenarioHeader* profile, const TrackQuery& query) {
  if (const auto* track = std::get_if<std::vector<TrackCell>>(&f.content)) {
    // A single position becomes a window one cell long that starts at that metre. For example, at
    // 120 gives 120 to 120 plus kCellLength.
    const TrackWindow window = query.at_m ? track_window(query.at_m, query.at_m.value() + kCellLength)
                                          : track_window(query.from_m, query.to_m);
    return track_json(f.path, *track, profile, window);
  }
  if (const auto* header = std::get_if<ScenarioHeader>(&f.content)) return profile_json(f.path, *header);
  // Anything that is neither a track nor a profile is read as a grid; std::get throws
  // bad_variant_access if the content holds some other alternative.
  return line_image_json(f.path, std::get<Grid>(f.content));
}

}  // namespace

void print_inspection(std::ostream& out, const std::vector<DecodedFile>& decoded, const TrackQuery& query) {
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    // A blank line separates two files, and none comes before the first.
    if (i > 0) out << "\n";
    print_file(out, decoded[i], profile_among(decoded), query);
  }
}

std::string inspect_json(const std::vector<DecodedFile>& decoded, const TrackQuery& query) {
  nlohmann::ordered_json files = nlohmann::ordered_json::array();
  for (const DecodedFile& f : decoded) files.push_back(file_json(f, profile_among(decoded), query));
  const nlohmann::ordered_json document = {{"files", files}};
  // An indent of -1 keeps the document on one line; the replace handler swaps bytes that are not
  // valid UTF-8 for the replacement character instead of throwing.
  return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sb
