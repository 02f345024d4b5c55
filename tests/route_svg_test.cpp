// `plot`: the route and its profiles drawn as one SVG picture, checked as XML
// and for what lies inside each frame; the files and places it refuses.

#include "tests/scenario_views.h"

namespace sb {
namespace {

using namespace view_tests;

// Reuses the embedded-scenario fixture unchanged, so each test gets its workspace through ws(),
// its rendered picture in svg_, and run() for the command line.
class RouteSvg : public EmbeddedScenario {};

// Standalone means nothing outside the file is referenced: no image elements, no attribute whose
// name contains href, and no attribute value containing url(.
TEST_F(RouteSvg, PictureIsWellFormedAndStandalone) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg_.c_str(), svg_.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  const tinyxml2::XMLElement* root = doc.RootElement();
  ASSERT_STREQ(root->Name(), "svg");
  EXPECT_STREQ(root->Attribute("xmlns"), "http://www.w3.org/2000/svg");
  bool external = false;
  collect(root, [&](const tinyxml2::XMLElement* e) {
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) {
      // The flag only ever turns on, so a single match anywhere in the tree fails the test.
      external = external || std::string(a->Name()).find("href") != std::string::npos ||
                 std::string(a->Value()).find("url(") != std::string::npos;
    }
    external = external || std::string(e->Name()) == "image";
  });
  EXPECT_FALSE(external);
  // The whole picture of the embedded scenario must stay under 500 KiB.
  EXPECT_LT(svg_.size(), 500u * 1024);
}

TEST_F(RouteSvg, PictureHasTheRouteStationsAndProfiles) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg_.c_str(), svg_.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* root = doc.RootElement();

  const auto* route = find_by_id(root, "route");
  ASSERT_NE(route, nullptr);
  EXPECT_STREQ(route->Name(), "polyline");
  // Each x,y pair in the points attribute carries one comma, so this asks for more than 500 points
  // along the route.
  EXPECT_GT(count_char(route->Attribute("points"), ','), 500u);

  std::vector<std::string> labels;
  collect(root, [&](const tinyxml2::XMLElement* e) {
    const char* cls = e->Attribute("class");
    if (cls && std::string(cls) == "station-label") labels.push_back(e->GetText() ? e->GetText() : "");
  });
  // Labels are gathered in document order, so both the names and their order must match
  // kStationNames.
  EXPECT_EQ(labels, kStationNames);

  for (const char* id : {"elevation", "speed-limit"}) {
    const auto* path = find_by_id(root, id);
    ASSERT_NE(path, nullptr) << id;
    EXPECT_STREQ(path->Name(), "path");
    EXPECT_GT(count_char(path->Attribute("d"), ','), 20u) << id;
  }
  // One marker per signal, by its kind: sx 1 or sx 2.
  std::size_t signals = 0;
  // Signal markers may be split over up to three paths, and any of them may be absent. Each marker
  // starts with one M move, and the three paths together must hold 45.
  for (const char* id : {"signals", "signals-sx2", "signals-other"}) {
    const auto* kind = find_by_id(root, id);
    if (kind) signals += count_char(kind->Attribute("d"), 'M');
  }
  EXPECT_EQ(signals, 45u) << "one marker per signal";
  for (const char* id : {"slowdown-warnings", "slowdown-starts", "slowdown-ends"}) {
    const auto* path = find_by_id(root, id);
    ASSERT_NE(path, nullptr) << id;
    // The embedded scenario has exactly one slowdown, so each of its three paths holds a single
    // marker.
    EXPECT_EQ(count_char(path->Attribute("d"), 'M'), 1u) << id;
  }
  for (const char* id : {"mountain-kind-1", "abbattimento-points", "speed-boards", "indication-boards", "legend"}) {
    EXPECT_NE(find_by_id(root, id), nullptr) << id;
  }
}

TEST_F(RouteSvg, PlotRefusesBadNamesAndMissingFiles) {
  // A name that climbs out of the workspace and a call without a repetition number are both
  // refused with status 2. A missing input file is status 1, and the message names the .sim file
  // that was not found.
  EXPECT_EQ(run({"plot", "../Firenze_Bologna", "1536"}).status, 2);
  EXPECT_EQ(run({"plot", "Firenze_Bologna"}).status, 2);
  const Outcome missing = run({"plot", "Firenze_Bologna", "9999"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("Firenze_Bologna_9999.sim"), std::string::npos) << missing.err;
  EXPECT_FALSE(fs::exists(ws() / "Firenze_Bologna_9999.svg"));
}

TEST_F(RouteSvg, PlotRefusesFilesOfDifferentRoutes) {
  // Mix takes the line image and profile from the embedded scenario, plus a track cut to its first
  // 2000 cells of 15 bytes each. The cell count then no longer matches the image, and the whole
  // message is checked, including the offset and both counts.
  fs::copy_file(ws() / kImage, ws() / "Mix_linea.dat", fs::copy_options::overwrite_existing);
  fs::copy_file(ws() / kProfile, ws() / "Mix_1.sim", fs::copy_options::overwrite_existing);
  std::ofstream(ws() / "Mix_1.dat", std::ios::binary) << slurp(ws() / kTrack).substr(0, 2000 * 15);
  const Outcome o = run({"plot", "Mix", "1"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Mix_1.dat: at offset 0: expected 2081 cells to match the 104001 points of Mix_linea.dat, "
                       "found 2000"),
            std::string::npos)
      << o.err;
  // On refusal no picture file may be left behind.
  EXPECT_FALSE(fs::exists(ws() / "Mix_1.svg"));
}


// Builds the files in memory with values no compile writes: a NaN, a huge and an infinite
// coordinate, texts with markup characters and raw bytes, out-of-range positions and unknown cell
// kinds. The only demand is valid XML with no nan or inf printed.
TEST(RoutePicture, HostileValuesStillGiveAWellFormedPicture) {
  ScenarioFiles files;
  files.grid.x = {{ValueKind::kReal, std::nan("")}, {ValueKind::kReal, 1e308}, {ValueKind::kWhole, -5}, {}};
  files.grid.y = {{ValueKind::kReal, 0.0},
                  {ValueKind::kReal, -std::numeric_limits<double>::infinity()},
                  {ValueKind::kWhole, 7},
                  {}};
  files.header[kLineEntry].text = "<&\"'>\x01\x81";
  // 70000 % 65536 is 4464, so this is 4464 A's followed by a control byte and a tag.
  files.header[1].text = std::string(70000 % 65536, 'A') + "\x02<b>";
  files.header[1].number3 = -5000;
  files.header[2].text = "FAR";
  files.header[2].number3 = std::numeric_limits<std::int32_t>::max();
  files.track.assign(3, TrackCell{});
  // Kind 200 and the 255 bytes put every field of the first cell outside the values the other
  // tests use.
  files.track[0] = {200, 1, 2, 3, 4, 5, 6, 7, 255, 255, 255};
  files.track[1] = {kSlowdownStart, -32768, 0, 0, 0, 0, 0, 3, 255, 1, 0};
  files.track[2] = {kSignal, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0};
  const std::string svg = render_route_svg(files);
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  EXPECT_LT(svg.size(), 200u * 1024);
}

/// A model on the longest line the format allows: a winding route plan of
/// 1007001 points, a station every 14 km, a signal every 1000 m, gradients
/// and speed limits changing every cell.
ScenarioFiles longest_line() {
  // Stops two points short, so the last two points stay empty like the final two of a compiled
  // route plan.
  const std::size_t points = kMaxGridPoints;
  Grid grid;
  grid.x.assign(points, {});
  grid.y.assign(points, {});
  // Turns one way, then the other, every 20 km, as the route plan's own
  // curve steps do: no trigonometry, so the million points come cheap.
  double x = 0.0, y = 0.0, dx = 0.0, dy = 1.0;
  for (std::size_t m = 0; m + 2 < points; ++m) {
    // Integer division flips the sign every 20000 points: points 0 to 19999 turn one way, 20000 to
    // 39999 the other, and so on.
    const double k = (m / 20000) % 2 == 0 ? 0.00005 : -0.00005;
    // The new dx is held aside because dy's update needs the old dx. Overwriting dx first would
    // turn by the wrong vector.
    const double turned_x = dx + k * dy;
    dy -= k * dx;
    dx = turned_x;
    x += dx;
    y += dy;
    grid.x.set(m, {ValueKind::kReal, x});
    grid.y.set(m, {ValueKind::kReal, y});
  }
  ScenarioFiles files;
  files.header[kLineEntry].text = "Lunga";
  files.header[kRepetitionEntry].text = "1";
  // Seventy stations at 14000 m steps, from 14000 m up to 980000 m.
  for (int j = 1; j <= 70; ++j) {
    files.header[j].text = "STAZIONE " + std::to_string(j);
    files.header[j].number3 = 14000 * j;
  }
  files.track.assign(kMaxTrackCells, TrackCell{});
  for (std::size_t i = 0; i < files.track.size(); ++i) {
    // The gradient byte runs 88 to 112 and repeats every 25 cells. The speed limit byte runs 20 to
    // 26, and the mountain kind 0 to 2.
    files.track[i].gradient = static_cast<std::uint8_t>(100 + (i % 25) - 12);
    files.track[i].speed_limit = static_cast<std::uint8_t>(20 + i % 7);
    files.track[i].mountain_kind = static_cast<std::uint8_t>(i % 3);
    // Every 20th cell is a signal. At 50 m a cell, as the difference texts place cell i at i*50 m,
    // that is one signal per 1000 m.
    if (i % 20 == 0) files.track[i].type = kSignal;
  }
  // Through the writer and the decoder, as the files on disk would be.
  files.grid = decode_line_image(encode_line_image(grid), "Lunga_linea.dat");
  files.track = decode_track(encode_track(files.track), "Lunga_1.dat");
  return files;
}

TEST(RoutePicture, LongestLineStaysSmallAndWellFormed) {
  const std::string svg = render_route_svg(longest_line());
  EXPECT_LT(svg.size(), 3u * 1024 * 1024);
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS) << doc.ErrorStr();
  const auto* route = find_by_id(doc.RootElement(), "route");
  ASSERT_NE(route, nullptr);
  // At most 6002 commas, so the million-point plan is thinned to at most 6002 pairs. More than 100
  // keeps the thinned route from collapsing to a few points.
  EXPECT_LE(count_char(route->Attribute("points"), ','), 6002u);
  EXPECT_GT(count_char(route->Attribute("points"), ','), 100u);
  std::size_t labels = 0;
  collect(doc.RootElement(), [&](const tinyxml2::XMLElement* e) {
    const char* cls = e->Attribute("class");
    labels += cls && std::string(cls) == "station-label";
  });
  // Every one of the 70 stations keeps its label, even on this long route.
  EXPECT_EQ(labels, 70u);
}


TEST_F(RouteSvg, EveryDrawnElementLiesInsideItsPanel) { expect_everything_inside_its_panel(svg_); }

TEST(RoutePicture, OnTheLongestLineEveryDrawnElementLiesInsideItsPanel) {
  expect_everything_inside_its_panel(render_route_svg(longest_line()));
}

// First a route that leaves its frame: point 70,30 lies right of the frame's x range of 10 to 60.
TEST(RoutePicture, ABoxCheckFindsARouteOutsideItsFrame) {
  // The check itself must be able to fail.
  const std::string svg = std::string("<svg width=\"100\" height=\"100\"><rect id=\"map-frame\" x=\"10\" y=\"10\" ") +
                          "width=\"50\" height=\"50\"/><polyline id=\"route\" points=\"20,20 70,30\"/></svg>";
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg.c_str()), tinyxml2::XML_SUCCESS);
  const Box frame = element_box(find_by_id(doc.RootElement(), "map-frame"));
  EXPECT_FALSE(subtree_box(find_by_id(doc.RootElement(), "route")).inside(frame, 0.0));
  // The relative moves h4, v10, h-4 and z visit (1,2), (5,2), (5,12) and (1,12), so the box is
  // exactly 1,2 to 5,12.
  EXPECT_TRUE(path_box("M1,2h4v10h-4z").inside(Box{1, 2, 5, 12}, 0.0));
  // The arc's endpoints (1,2) and (8,2) are 7 apart, twice its radius of 3.5, so it is a half
  // circle bulging 3.5 off the line. A box taken from the endpoints alone would wrongly pass.
  EXPECT_FALSE(path_box("M1,2a3.5,3.5 0 1,0 7,0").inside(Box{1, 2, 8, 2}, 0.0));
}



TEST_F(RouteSvg, TheLegendShowsASymbolForEveryMarkerKindDrawn) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg_.c_str(), svg_.size()), tinyxml2::XML_SUCCESS);
  const auto* legend = find_by_id(doc.RootElement(), "legend");
  ASSERT_NE(legend, nullptr);
  std::vector<const tinyxml2::XMLElement*> symbols;
  collect(legend->FirstChildElement(), [&](const tinyxml2::XMLElement* e) {
    if (std::string(e->Name()) != "text") symbols.push_back(e);
  });
  std::size_t kinds = 0;
  for (const char* id :
       {"signals", "signals-sx2", "signals-other", "signal-dx-groups", "slowdown-warnings", "slowdown-starts",
        "slowdown-ends", "abbattimento-points", "speed-boards", "indication-boards", "mountain-kind-1",
        "mountain-kind-2", "mountain-kind-3"}) {
    const auto* drawn = find_by_id(doc.RootElement(), id);
    if (drawn == nullptr) continue;
    ++kinds;
    // Mountain kinds drawn as a path are bands, and their legend symbol is a rect of the same
    // fill. Every other kind needs a path symbol with the same fill and the same marker_shape of
    // its d.
    const bool band = std::string(drawn->Name()) == "path" && std::string(id).rfind("mountain", 0) == 0;
    const bool shown = std::any_of(symbols.begin(), symbols.end(), [&](const tinyxml2::XMLElement* s) {
      if (!s->Attribute("fill", drawn->Attribute("fill"))) return false;
      if (band) return std::string(s->Name()) == "rect";
      return std::string(s->Name()) == "path" && marker_shape(s->Attribute("d")) == marker_shape(drawn->Attribute("d"));
    });
    EXPECT_TRUE(shown) << "no symbol in the legend for " << id;
  }
  // This keeps the loop from passing by finding no drawn kinds at all.
  EXPECT_GE(kinds, 8u) << "the embedded scenario draws at least eight kinds";
}

TEST_F(RouteSvg, ThePictureAndItsMapHaveABackground) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg_.c_str(), svg_.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* first = doc.RootElement()->FirstChildElement();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->Name(), "rect");
  // The first child fills the whole picture, so the picture has its own background rather than
  // showing whatever lies behind it.
  EXPECT_STREQ(first->Attribute("width"), "100%");
  EXPECT_STREQ(first->Attribute("height"), "100%");
  ASSERT_NE(first->Attribute("fill"), nullptr);
  EXPECT_STRNE(first->Attribute("fill"), "none");
  const auto* map = find_by_id(doc.RootElement(), "map-frame");
  ASSERT_NE(map, nullptr);
  ASSERT_NE(map->Attribute("fill"), nullptr);
  EXPECT_STRNE(map->Attribute("fill"), "none");
  // With no earlier sibling, the map frame's filled rect is drawn beneath everything else in its
  // group.
  EXPECT_EQ(map->PreviousSiblingElement(), nullptr) << "the map's background comes before what the map draws";
}


TEST_F(RouteSvg, PlotRefusesACoordinateNoRouteReaches) {
  // The image holds all x values, then all y values of the same kinds, so half plus an offset
  // reaches the y of the point whose x sits at that offset.
  const std::size_t half = fs::file_size(ws() / kImage) / 2;  // the x values, then the y values, of equal kinds
  struct Case {
    const char* label;
    std::size_t value_at;  // offset of the double
    double value;
    const char* says;
  };
  const Case cases[] = {
      {"huge x", 10, 1e300, "x of point 2), found 1e+300"},
      {"not a number", 20, std::nan(""), "x of point 3), found nan"},
      {"infinite y", half + 20, -std::numeric_limits<double>::infinity(), "y of point 3), found -inf"},
      {"just beyond", half + 10, 1000000000.5, "y of point 2), found 1000000000.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case copies the scenario as Bad with one double overwritten at value_at. The error text
    // must then name that same offset.
    copy_scenario(ws(), "Bad", c.value_at, double_bytes(c.value));
    const Outcome o = run({"plot", "Bad", "1"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "./Bad_linea.dat: at offset " + std::to_string(c.value_at) +
                         ": expected a coordinate within 1000000000 m of the start (" + c.says + "\n");
    EXPECT_FALSE(fs::exists(ws() / "Bad_1.svg"));
  }
  // The farthest a route may reach is still drawn.
  copy_scenario(ws(), "Far", 10, double_bytes(-1e9));
  const Outcome far = run({"plot", "Far", "1", "-o", "-"});
  EXPECT_EQ(far.status, 0) << far.err;
  fuzz::Faults faults;
  fuzz::detail::check_picture(faults, far.out);
  // With no faults the list is empty, so faults.front() is only streamed when there is a fault to
  // show.
  EXPECT_TRUE(faults.empty()) << faults.front();
}


TEST_F(RouteSvg, PlotToStandardOutputWritesThePictureThere) {
  const Outcome o = run({"plot", "Firenze_Bologna", "1536", "-o", "-"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, svg_);
  // -o - means standard output, never a file named -.
  EXPECT_FALSE(fs::exists(ws() / "-"));
}

TEST_F(RouteSvg, PlotNeverReplacesASpecialFile) {
  // A link to this run's own standard output: the picture goes there.
  fs::create_symlink("/dev/stdout", ws() / "out.svg");
  const Outcome through_link = run({"plot", "Firenze_Bologna", "1536", "-o", "out.svg"});
  EXPECT_EQ(through_link.status, 0) << through_link.err;
  EXPECT_EQ(through_link.out, svg_);
  EXPECT_TRUE(fs::is_symlink(ws() / "out.svg"));
  EXPECT_EQ(fs::read_symlink(ws() / "out.svg"), "/dev/stdout");
  fs::remove(ws() / "out.svg");

  // The write must fail with status 1 and this message rather than block forever.
  ASSERT_EQ(::mkfifo((ws() / "pipe.svg").c_str(), 0644), 0);  // nobody reads it
  const Outcome fifo = run({"plot", "Firenze_Bologna", "1536", "-o", "pipe.svg"});
  EXPECT_EQ(fifo.status, 1);
  EXPECT_EQ(fifo.err, "cannot write './pipe.svg': no process is reading the FIFO\n");
  EXPECT_TRUE(fs::is_fifo(ws() / "pipe.svg"));
  fs::remove(ws() / "pipe.svg");

  fs::create_directory(ws() / "folder.svg");
  const Outcome folder = run({"plot", "Firenze_Bologna", "1536", "-o", "folder.svg"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "cannot write './folder.svg': is a directory\n");
  fs::remove(ws() / "folder.svg");

  // Creating the device may not be permitted; the check then does not run. When it does, the
  // device is written to and left a device.
  if (::mknod((ws() / "null.svg").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    const Outcome device = run({"plot", "Firenze_Bologna", "1536", "-o", "null.svg"});
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_TRUE(fs::is_character_file(ws() / "null.svg"));
    fs::remove(ws() / "null.svg");
  }
}

TEST_F(RouteSvg, PlotRefusesToDrawOverOneOfItsInputs) {
  const std::string track = slurp(ws() / kTrack);
  for (const char* target : {kTrack, "./Firenze_Bologna_linea.dat"}) {
    const Outcome o = run({"plot", "Firenze_Bologna", "1536", "-o", target});
    // Naming the track or the line image as output is refused with status 2.
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("is one of the files it draws"), std::string::npos) << o.err;
  }
  // Both inputs stay untouched: the track matches its earlier bytes and the image keeps its size.
  EXPECT_EQ(slurp(ws() / kTrack), track);
  EXPECT_EQ(fs::file_size(ws() / kImage), 2079964u);
}

}  // namespace
}  // namespace sb
