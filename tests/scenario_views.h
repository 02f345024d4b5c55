#pragma once
// What the tests of the views that show a compiled scenario share: the
// embedded scenario compiled, inspected and plotted once for a suite, the
// walks over its picture, and the boxes that check what lies inside a frame.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tinyxml2.h>

#include "compiler/competition_codes.h"
#include "format/binary_decoder.h"
#include "format/binary_files.h"
#include "format/scenario_files.h"
#include "fuzz/fuzz_harness.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"
#include "text/windows1252.h"
#include "views/profile_view.h"
#include "views/route_geometry.h"
#include "views/route_map_svg.h"
#include "views/route_svg.h"
#include "views/svg_writer.h"
#include "views/view_json.h"


namespace sb::view_tests {

namespace fs = std::filesystem;
using nlohmann::json;

inline const std::vector<std::string> kStationNames = {
    "FIRENZE S.M.N.", "FIRENZE RIFREDI", "FIRENZE CASTELLO", "SESTO FIORENTINO",    "CALENZANO", "PRATO",
    "VAIANO",         "VERNIO",          "PRECEDENZE",       "SAN BENEDETTO V.d.S", "GRIZZANA",  "MONZUNO-VADO",
    "PIANORO",        "BO.S.RUFFILLO",   "BIVIO CROCIALI",   "BOLOGNA C.LE"};

using test::Outcome;
using test::run_program;
using test::slurp;

inline constexpr const char* kImage = "Firenze_Bologna_linea.dat";
inline constexpr const char* kProfile = "Firenze_Bologna_1536.sim";
inline constexpr const char* kTrack = "Firenze_Bologna_1536.dat";

/// The embedded scenario written by `sources`, compiled by `compile`, then
/// inspected and plotted once for the whole suite.
class EmbeddedScenario : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TempDir>();
    fs::create_directories(ws());
    fs::create_directories(capture());
    ASSERT_EQ(run({"sources", "--out", "."}).status, 0);
    ASSERT_EQ(run({"compile", "Firenze_Bologna_linea.txt", "Firenze_Bologna_1536-.txt", "--out", "."}).status, 0);
    const Outcome inspected = run({"inspect", "--json", kImage, kProfile, kTrack});
    ASSERT_EQ(inspected.status, 0) << inspected.err;
    inspect_ = json::parse(inspected.out);
    const Outcome plotted = run({"plot", "Firenze_Bologna", "1536", "-o", "route.svg"});
    ASSERT_EQ(plotted.status, 0) << plotted.err;
    svg_ = slurp(ws() / "route.svg");
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static fs::path ws() { return dir_->path() / "ws"; }
  static fs::path capture() { return dir_->path() / "capture"; }
  static Outcome run(const std::vector<std::string>& args) { return run_program(ws(), capture(), args); }

  static const json& file(const char* kind) {
    for (const json& f : inspect_.at("files")) {
      if (f.at("kind") == kind) return f;
    }
    throw std::runtime_error(std::string("no ") + kind + " in the inspect output");
  }

  inline static std::unique_ptr<test::TempDir> dir_;
  inline static json inspect_;
  inline static std::string svg_;
};


// ---- the picture as XML ------------------------------------------------------

inline const tinyxml2::XMLElement* find_by_id(const tinyxml2::XMLElement* e, const std::string& id) {
  for (; e != nullptr; e = e->NextSiblingElement()) {
    const char* value = e->Attribute("id");
    if (value && id == value) return e;
    if (const auto* found = find_by_id(e->FirstChildElement(), id)) return found;
  }
  return nullptr;
}

inline void collect(const tinyxml2::XMLElement* e, const std::function<void(const tinyxml2::XMLElement*)>& visit) {
  for (; e != nullptr; e = e->NextSiblingElement()) {
    visit(e);
    collect(e->FirstChildElement(), visit);
  }
}

inline std::size_t count_char(const char* text, char c) { return text ? std::count(text, text + std::strlen(text), c) : 0; }


// ---- files under another name -------------------------------------------------

/// The embedded files under another name, with bytes of the line image changed.
inline void copy_scenario(const fs::path& ws, const std::string& name, std::size_t at = 0, const std::string& bytes = "") {
  std::string image = slurp(ws / kImage);
  image.replace(at, bytes.size(), bytes);
  std::ofstream(ws / (name + "_linea.dat"), std::ios::binary) << image;
  fs::copy_file(ws / kProfile, ws / (name + "_1.sim"), fs::copy_options::overwrite_existing);
  fs::copy_file(ws / kTrack, ws / (name + "_1.dat"), fs::copy_options::overwrite_existing);
}

inline std::string double_bytes(double v) {
  std::string bytes(8, '\0');
  std::memcpy(bytes.data(), &v, 8);
  return bytes;
}

// ---- what is drawn lies where it belongs ---------------------------------------

/// A box on the page, grown point by point.
struct Box {
  double left = std::numeric_limits<double>::infinity();
  double top = std::numeric_limits<double>::infinity();
  double right = -std::numeric_limits<double>::infinity();
  double bottom = -std::numeric_limits<double>::infinity();

  void add(double x, double y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  void add(const Box& b) {
    if (b.empty()) return;
    add(b.left, b.top);
    add(b.right, b.bottom);
  }
  bool empty() const { return left > right; }
  bool inside(const Box& outer, double slack) const {
    return empty() || (left >= outer.left - slack && right <= outer.right + slack && top >= outer.top - slack &&
                       bottom <= outer.bottom + slack);
  }
};

inline std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.left << ", " << b.top << " to " << b.right << ", " << b.bottom << "]";
}

inline double number_attribute(const tinyxml2::XMLElement* e, const char* name) {
  const char* text = e->Attribute(name);
  return text ? std::strtod(text, nullptr) : 0.0;
}

/// The points a path's data passes through: M, L, H, V, Z and arcs, absolute
/// and relative, as the picture writes them. An arc counts its radius around
/// its end point, which covers the little discs of the signals.
inline Box path_box(const std::string& d) {
  Box box;
  double x = 0.0, y = 0.0, start_x = 0.0, start_y = 0.0;
  char command = 'M';
  const char* p = d.c_str();
  auto number = [&p]() {
    while (*p == ' ' || *p == ',') ++p;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    p = end;
    return v;
  };
  while (*p != '\0') {
    while (*p == ' ' || *p == ',') ++p;
    if (*p == '\0') break;
    if (std::isalpha(static_cast<unsigned char>(*p))) command = *p++;
    const bool relative = std::islower(static_cast<unsigned char>(command));
    switch (std::toupper(static_cast<unsigned char>(command))) {
      case 'M':
      case 'L': {
        const double a = number(), b = number();
        x = relative ? x + a : a;
        y = relative ? y + b : b;
        if (std::toupper(static_cast<unsigned char>(command)) == 'M') {
          start_x = x;
          start_y = y;
          command = relative ? 'l' : 'L';  // pairs after a move are lines
        }
        break;
      }
      case 'H': x = relative ? x + number() : number(); break;
      case 'V': y = relative ? y + number() : number(); break;
      case 'A': {
        // The picture draws circular arcs only: the whole circle bounds the arc,
        // for either of the two centres its end points allow.
        const double r = number();
        number(), number(), number(), number();
        const double a = number(), b = number();
        const double to_x = relative ? x + a : a;
        const double to_y = relative ? y + b : b;
        const double half = std::hypot(to_x - x, to_y - y) / 2.0;
        const double off = half > 0.0 ? std::sqrt(std::max(0.0, r * r - half * half)) / (2.0 * half) : 0.0;
        for (const double side : {-1.0, 1.0}) {
          const double cx = (x + to_x) / 2.0 - side * off * (to_y - y);
          const double cy = (y + to_y) / 2.0 + side * off * (to_x - x);
          box.add(cx - r, cy - r);
          box.add(cx + r, cy + r);
        }
        x = to_x;
        y = to_y;
        break;
      }
      case 'Z':
        x = start_x;
        y = start_y;
        break;
      default: ADD_FAILURE() << "path command " << command << " in " << d; return box;
    }
    box.add(x, y);
  }
  return box;
}

/// The box of one element on its own (a text is its anchor point).
inline Box element_box(const tinyxml2::XMLElement* e) {
  const std::string name = e->Name();
  Box box;
  if (name == "rect" &&
      std::string(e->Attribute("width") ? e->Attribute("width") : "").find('%') == std::string::npos) {
    box.add(number_attribute(e, "x"), number_attribute(e, "y"));
    box.add(number_attribute(e, "x") + number_attribute(e, "width"),
            number_attribute(e, "y") + number_attribute(e, "height"));
  } else if (name == "circle") {
    const double r = number_attribute(e, "r");
    box.add(number_attribute(e, "cx") - r, number_attribute(e, "cy") - r);
    box.add(number_attribute(e, "cx") + r, number_attribute(e, "cy") + r);
  } else if (name == "line") {
    box.add(number_attribute(e, "x1"), number_attribute(e, "y1"));
    box.add(number_attribute(e, "x2"), number_attribute(e, "y2"));
  } else if (name == "polyline") {
    std::istringstream points(e->Attribute("points"));
    double px = 0.0, py = 0.0;
    char comma = 0;
    while (points >> px >> comma >> py) box.add(px, py);
  } else if (name == "path") {
    box.add(path_box(e->Attribute("d") ? e->Attribute("d") : ""));
  } else if (name == "text") {
    box.add(number_attribute(e, "x"), number_attribute(e, "y"));
  }
  return box;
}

/// The box of an element and everything inside it.
inline Box subtree_box(const tinyxml2::XMLElement* e) {
  Box box = element_box(e);
  collect(e->FirstChildElement(), [&box](const tinyxml2::XMLElement* child) { box.add(element_box(child)); });
  return box;
}

/// Each panel of the picture and what must stay inside it.
struct PanelRule {
  std::vector<std::string> ids;  ///< drawn elements (with everything inside them)
  std::string panel;             ///< the frame they belong in
};

/// Checks a whole picture: the page, the three framed panels, the lanes
/// between the speed panel and the distance axis, the legend below.
inline void expect_everything_inside_its_panel(const std::string& svg) {
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(svg.c_str(), svg.size()), tinyxml2::XML_SUCCESS);
  const tinyxml2::XMLElement* root = doc.RootElement();
  Box page;
  page.add(0.0, 0.0);
  page.add(number_attribute(root, "width"), number_attribute(root, "height"));
  collect(root->FirstChildElement(), [&](const tinyxml2::XMLElement* e) {
    EXPECT_TRUE(element_box(e).inside(page, 0.0)) << e->Name() << " " << element_box(e) << " off the page " << page;
  });

  const auto frame = [&](const char* id) {
    const auto* e = find_by_id(root, id);
    EXPECT_NE(e, nullptr) << id;
    return e ? element_box(e) : Box{};
  };
  const PanelRule rules[] = {
      {{"route", "map-stations"}, "map-frame"},
      {{"elevation", "elevation-area", "mountain-shading", "gradient-values"}, "elevation-frame"},
      {{"speed-limit", "slowdown-speeds"}, "speed-frame"},
  };
  for (const PanelRule& rule : rules) {
    const Box panel = frame(rule.panel.c_str());
    for (const std::string& id : rule.ids) {
      const auto* e = find_by_id(root, id);
      if (e == nullptr) continue;  // nothing of that kind in this scenario
      // The slowdown speeds write their number just above their line.
      const auto* line = id == "slowdown-speeds" ? e->FirstChildElement("path") : e;
      if (line == nullptr) continue;
      const Box drawn = line == e ? subtree_box(e) : element_box(line);
      EXPECT_TRUE(drawn.inside(panel, 0.0)) << id << " " << drawn << " outside " << rule.panel << " " << panel;
    }
  }

  // The lanes: below the speed panel, above the distance axis, across the plot.
  const Box speed = frame("speed-frame");
  const auto* axis_group = find_by_id(root, "distance-axis");
  ASSERT_NE(axis_group, nullptr);
  double axis_y = 0.0;
  collect(axis_group->FirstChildElement(), [&](const tinyxml2::XMLElement* e) {
    if (e->Attribute("stroke", "#333")) axis_y = path_box(e->Attribute("d")).top;
  });
  Box lanes;
  lanes.add(speed.left, speed.bottom);
  lanes.add(speed.right, axis_y);
  for (const char* id :
       {"signals", "signals-sx2", "signals-other", "signal-dx-groups", "slowdown-warnings", "slowdown-starts",
        "slowdown-ends", "abbattimento-points", "speed-boards", "indication-boards", "mountain-kind-1",
        "mountain-kind-2", "mountain-kind-3", "curves-left", "curves-right"}) {
    const auto* e = find_by_id(root, id);
    if (e == nullptr) continue;
    // A marker is centred on its cell: half a marker may stand past either end.
    EXPECT_TRUE(subtree_box(e).inside(lanes, 5.0)) << id << " " << subtree_box(e) << " outside the lanes " << lanes;
  }
  const auto* legend = find_by_id(root, "legend");
  ASSERT_NE(legend, nullptr);
  EXPECT_GT(subtree_box(legend).top, axis_y) << "the legend lies below the distance axis";
  EXPECT_TRUE(subtree_box(legend).inside(page, 0.0));
}


/// The part of a marker's path data after its first move: its shape.
inline std::string marker_shape(const char* d) {
  const std::string text = d ? d : "";
  const std::size_t shape = text.find_first_of("aAlLhHvV");
  const std::size_t next = text.find('M', 1);
  return shape == std::string::npos ? ""
                                    : text.substr(shape, next == std::string::npos ? std::string::npos : next - shape);
}

}  // namespace sb::view_tests
