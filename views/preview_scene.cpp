/*
 * Assembles the preview page's JSON scene from a compiled ScenarioModel and the Provenance that
 * records which source line produced each cell part, station, board and curve. preview_scene_json
 * calls the private builders in turn. Fields that need the track become null when the model has
 * none, while route, stations, boards, markers and curves are always built. The track part reuses
 * track_json, then is trimmed and annotated with each object's source. Texts of the file are
 * converted from Windows-1252 to UTF-8, and descriptions are split into lines in the same way.
 */
#include "views/preview_scene.h"

#include <cmath>

#include "text/windows1252.h"
#include "views/line_image_view.h"
#include "views/profile_view.h"
#include "views/route_geometry.h"
#include "views/route_markers.h"
#include "views/track_view.h"
#include "views/view_json.h"

namespace sb {
namespace {

using Json = nlohmann::ordered_json;

/// The profile parts, whose runs the page shows on hover. What placed an
/// object travels with the object itself, so its runs are not sent again; the
/// page never shows what laid an approach mark.
constexpr std::array<std::pair<CellPart, const char*>, 4> kProfileParts = {{
    {CellPart::kMountain, "mountain"},
    {CellPart::kSpeed, "speed"},
    {CellPart::kGradient, "gradient"},
    {CellPart::kAdhesion, "adhesion"},
}};

/// Lane names in the order of Lane, top to bottom.
constexpr std::array<const char*, 4> kLaneNames = {"signals", "slowdowns", "abbattimento", "boards"};

/// Centimetres are all an elevation needs; fewer digits, smaller JSON.
double centimetres(double metres) { return std::round(metres * 100.0) / 100.0; }

Json route_json(const Grid& grid) {
  const GridSummary summary = summarize_grid(grid);
  // A grid with no drawn point has no map, so the route is null rather than an empty object.
  if (summary.drawn == 0) return nullptr;
  // The spacing aims at about kSceneRoutePoints kept points but is never under one metre. For
  // example, a 2000 m route gives 2000 / 4000 = 0.5, which is raised to 1.0.
  const double spacing = std::max(1.0, summary.length / static_cast<double>(kSceneRoutePoints));
  Json points = Json::array();
  // Centimetres draw the map as well as the full doubles, in a third of the text.
  for (const RoutePoint& p : thin_route_points(grid, spacing)) {
    // The third value is the point's grid index, carried in RoutePoint::metre.
    points.push_back({centimetres(p.point.x), centimetres(p.point.y), p.metre});
  }
  return {{"points", points},       {"length_m", summary.length}, {"min_x", summary.min_x},
          {"max_x", summary.max_x}, {"min_y", summary.min_y},     {"max_y", summary.max_y}};
}

Json point_json(const std::optional<PlotPoint>& p) { return p ? Json::array({p->x, p->y}) : Json(nullptr); }

Json stations_json(const ScenarioModel& model, const Provenance& provenance) {
  Json list = Json::array();
  for (const StationInfo& s : list_stations(model.header)) {
    // The source is looked up by the station's header number; a SourceLine that tests false gives
    // a null "line".
    const SourceLine source = provenance.entries[static_cast<std::size_t>(s.number)];
    list.push_back({{"name", windows1252_to_utf8(s.name)},
                    {"position_m", s.position},
                    {"line", source ? Json(source.line) : Json(nullptr)},
                    {"number", s.number},
                    {"kind", s.kind},
                    {"area_start_m", s.area_start},
                    {"area_end_m", s.area_end},
                    {"time", station_time_text(s.time)},
                    {"source", source_line_json(source)},
                    {"map", point_json(route_point(model.grid, s.position))}});
  }
  return list;
}

Json boards_json(const ScenarioModel& model, const Provenance& provenance) {
  Json list = Json::array();
  for (const BoardText& b : list_board_texts(model.header)) {
    list.push_back({{"entry", b.entry},
                    {"text", windows1252_to_utf8(b.text)},
                    {"source", source_line_json(provenance.entries[static_cast<std::size_t>(b.entry)])}});
  }
  return list;
}

// The path is drawn about 0,0, and the lane index picks its name from kLaneNames, so each lane
// value must be below four.
Json marker_json(Marker m) {
  const MarkerStyle& style = marker_style(m);
  return {{"id", style.id},
          {"label", style.label},
          {"fill", style.fill},
          {"lane", kLaneNames[static_cast<std::size_t>(style.lane)]},
          {"path", marker_path(m, 0.0, 0.0)}};
}

/// The symbols of the kinds of signals, as `plot` draws them: by sx, and the
/// mark beside one that has a dx group.
Json signal_markers_json() {
  return {{"sx1", marker_json(Marker::kSignal)},
          {"sx2", marker_json(Marker::kSignalSx2)},
          {"other", marker_json(Marker::kSignalOther)},
          {"dx", marker_json(Marker::kSignalDxGroup)}};
}

/// Every cell type the picture marks, with its symbol as `plot` draws it.
Json markers_json() {
  Json markers = Json::object();
  // All 256 byte values are tried, and only those for which marker_for_cell yields a marker get a
  // key. The key is the type number as a string, since JSON object keys are strings.
  for (int type = 0; type < 256; ++type) {
    const std::optional<Marker> m = marker_for_cell(static_cast<std::uint8_t>(type));
    if (!m) continue;
    const MarkerStyle& style = marker_style(*m);
    markers[std::to_string(type)] = {{"id", style.id},
                                     {"label", style.label},
                                     {"fill", style.fill},
                                     {"lane", kLaneNames[static_cast<std::size_t>(style.lane)]},
                                     {"path", marker_path(*m, 0.0, 0.0)}};
  }
  return markers;
}

/// Runs of cells that one line made, per part; cells made by nothing are left out.
Json provenance_json(const ScenarioModel& model, const Provenance& provenance) {
  Json parts = Json::object();
  for (const auto& [part, key] : kProfileParts) {
    Json runs = Json::array();
    // current starts as a default SourceLine, and close pushes a run only when current tests true,
    // so runs that nothing made are dropped.
    SourceLine current;
    std::size_t first = 0;
    const auto close = [&](std::size_t last) {
      if (current) runs.push_back({{"first_cell", first}, {"last_cell", last}, {"source", source_line_json(current)}});
    };
    for (std::size_t i = 0; i < model.track.size(); ++i) {
      const SourceLine s = provenance.of(static_cast<std::int64_t>(i), part);
      // Equal sources on neighbouring cells extend the run, and a change closes the previous run
      // at i - 1. For example, sources A, A, none, B give A for cells 0 to 1 and B for 3 to 3.
      if (i > 0 && s == current) continue;
      if (i > 0) close(i - 1);
      current = s;
      first = i;
    }
    // The last run is closed after the loop; an empty track leaves every part with an empty list.
    if (!model.track.empty()) close(model.track.size() - 1);
    parts[key] = runs;
  }
  return parts;
}

Json track_with_sources(const ScenarioModel& model, const Provenance& provenance) {
  // The whole track goes through the same builder as inspect, with an empty path whose "file" key
  // is then removed.
  Json track = track_json("", model.track, &model.header);
  track.erase("file");
  for (Json& object : track["objects"]) {
    // An object's index is its cell, which is also the key for what placed it.
    const auto cell = object["index"].get<std::int64_t>();
    object["source"] = source_line_json(provenance.of(cell, CellPart::kObject));
  }
  // What the page never reads stays with `inspect --json`: the start of an
  // element's cell (its cell times 50) and the raw byte of a profile run.
  for (Json& element : track["elements"]) element.erase("cell_start_m");
  for (Json& runs : track["profiles"]) {
    for (Json& run : runs) run.erase("raw");
  }
  return track;
}

// Only heights are sent: entry k is the height after k cells, starting with 0 at metre 0, so the
// list has one more entry than the track has cells.
Json elevation_json(const std::vector<TrackCell>& track) {
  Json heights = Json::array();
  for (const PlotPoint& p : elevation_profile(track)) heights.push_back(centimetres(p.y));
  return heights;
}

Json steps_json(const std::vector<PlotPoint>& points) {
  Json steps = Json::array();
  // Each point becomes a two-number array of metre and speed; the step lists already come as start
  // and end pairs for each run.
  for (const PlotPoint& p : points) steps.push_back({p.x, p.y});
  return steps;
}

Json speed_steps_json(const std::vector<TrackCell>& track) { return steps_json(speed_limit_steps(track)); }

Json mountains_json(const std::vector<TrackCell>& track) {
  Json bands = Json::array();
  // Bands exist only for non-zero mountain kinds, and each carries its fill from mountain_colour.
  for (const MountainBand& b : mountain_bands(track)) {
    bands.push_back({{"from_m", b.from}, {"to_m", b.to}, {"kind", b.kind}, {"fill", mountain_colour(b.kind)}});
  }
  return bands;
}

Json curves_json(const Provenance& provenance) {
  Json curves = Json::array();
  for (const RouteStretch& c : provenance.curves) {
    curves.push_back({{"from_m", c.from}, {"to_m", c.to}, {"source", source_line_json(c.source)}});
  }
  return curves;
}

}  // namespace

Json source_line_json(SourceLine source) {
  switch (source.origin) {
    // A post-pass has no line number, so its "line" is null; the return after the switch covers an
    // origin outside the listed values.
    case SourceLine::Origin::kNone: return nullptr;
    case SourceLine::Origin::kLine: return {{"file", "line"}, {"line", source.line}};
    case SourceLine::Origin::kTrain: return {{"file", "train"}, {"line", source.line}};
    case SourceLine::Origin::kPostPass: return {{"file", "post-pass"}, {"line", nullptr}};
  }
  return nullptr;
}

Json preview_scene_json(const ScenarioModel& model, const Provenance& provenance) {
  const bool track = model.has_track();
  // The cell count is multiplied by kCellLength in integers, and the product is then converted to
  // double.
  const auto metres = static_cast<double>(model.track.size() * kCellLength);
  // Route, stations, boards, markers and curves do not test has_track; the route is null only when
  // the grid has no drawn point.
  return {{"length_m", track ? Json(metres) : Json(nullptr)},
          {"cell_length_m", kCellLength},
          {"route", route_json(model.grid)},
          {"track", track ? track_with_sources(model, provenance) : Json(nullptr)},
          {"elevation_m", track ? elevation_json(model.track) : Json(nullptr)},
          {"speed_steps", track ? speed_steps_json(model.track) : Json(nullptr)},
          {"in_force_steps", track ? steps_json(limit_in_force(model.track)) : Json(nullptr)},
          {"mountains", track ? mountains_json(model.track) : Json(nullptr)},
          {"stations", stations_json(model, provenance)},
          {"boards", boards_json(model, provenance)},
          {"markers", markers_json()},
          {"signal_markers", signal_markers_json()},
          {"lanes", kLaneNames},
          {"provenance", track ? provenance_json(model, provenance) : Json(nullptr)},
          {"curves", curves_json(provenance)}};
}

// Splits on CR, LF or CR LF. For example, "a\r\nb\rc" gives a, b and c. A trailing line end adds
// no empty line, two ends in a row give an empty line, and empty text gives an empty array.
Json description_lines_json(std::string_view text) {
  Json lines = Json::array();
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(windows1252_to_utf8(text.substr(start, i - start)));
    // Skips the LF of a CR LF pair so that it does not end a second, empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(windows1252_to_utf8(text.substr(start)));
  return lines;
}

}  // namespace sb
