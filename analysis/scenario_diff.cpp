/*
 * Compares two decoded scenarios and lists their differences. compare_scenarios returns nothing
 * when header, track and grid all match. Otherwise it compares, into one vector: the settings, the
 * route plan, four per-cell profiles by range, the stations, and the track objects grouped by
 * kind. Only when none of these finds anything does compare_residue name the first differing track
 * cell, header entry or grid point. order then sorts the whole list, so the order of the
 * comparisons matters only among differences at equal positions.
 */
#include "analysis/scenario_diff.h"

#include <algorithm>
#include <bit>
#include <map>
#include <sstream>

#include "analysis/element_matching.h"
#include "model/record_fields.h"

namespace sb {
namespace {

// ---- Profiles by range ----

struct ProfileKind {
  const char* element;
  const char* unit;  ///< after the values; may be empty
  std::uint8_t TrackCell::*field;
};

// Each profile names its element, its unit and the TrackCell byte it reads. profile_unit finds the
// unit by the element name, and this order is the order in which profile differences are appended.
constexpr ProfileKind kProfiles[] = {
    {"gradient", " per mille", &TrackCell::gradient},
    {"speed limit", " km/h", &TrackCell::speed_limit},
    {"adhesion", "", &TrackCell::adhesion},
    {"mountain kind", "", &TrackCell::mountain_kind},
};

/// The value of one cell in the profile's own unit; a cell beyond the track has none.
std::optional<ElementValue> profile_value(const ProfileKind& kind, const std::vector<TrackCell>& track,
                                          std::size_t cell) {
  // A cell past the end of one track has no value, so a longer track shows as changed against
  // nothing there.
  if (cell >= track.size()) return std::nullopt;
  const int raw = track[cell].*kind.field;
  if (kind.field == &TrackCell::gradient) {
    // A stored gradient of 0 is reported as text rather than passed to gradient_of.
    if (raw == 0) return ElementValue(std::string("not set"));
    return ElementValue(std::int64_t{gradient_of(raw)});
  }
  if (kind.field == &TrackCell::speed_limit) return ElementValue(std::int64_t{speed_of(raw)});
  return ElementValue(std::int64_t{raw});
}

/// Ranges of cells over which A's value and B's value stay the same and differ.
void compare_profile(const ProfileKind& kind, const std::vector<TrackCell>& a, const std::vector<TrackCell>& b,
                     std::vector<ScenarioDifference>& out) {
  const std::size_t cells = std::max(a.size(), b.size());
  std::size_t c = 0;
  // Splits the cells into runs over which both A's value and B's value stay constant, and reports
  // a run only when the two sides differ. For example, if cells 3 to 5 differ with steady values,
  // that is one difference from 3 * kCellLength to 6 * kCellLength metres; the end is the start of
  // the next cell.
  while (c < cells) {
    const auto va = profile_value(kind, a, c);
    const auto vb = profile_value(kind, b, c);
    std::size_t last = c;
    while (last + 1 < cells && profile_value(kind, a, last + 1) == va && profile_value(kind, b, last + 1) == vb) {
      ++last;
    }
    if (va != vb) {
      const auto from = static_cast<std::int64_t>(c) * kCellLength;
      const auto to = static_cast<std::int64_t>(last + 1) * kCellLength;
      out.push_back({kind.element, "", "changed", from, to, {{kind.element, va, vb}}});
    }
    c = last + 1;
  }
}

/// Elements of each kind are paired among themselves.
void compare_by_kind(const std::vector<ScenarioElement>& a, const std::vector<ScenarioElement>& b,
                     std::vector<ScenarioDifference>& out) {
  // Kinds are keyed in a std::map, so they are compared in name order. A kind present on one side
  // only gets an empty list on the other.
  std::map<std::string, std::pair<std::vector<ScenarioElement>, std::vector<ScenarioElement>>> by_kind;
  for (const ScenarioElement& e : a) by_kind[e.kind].first.push_back(e);
  for (const ScenarioElement& e : b) by_kind[e.kind].second.push_back(e);
  for (const auto& [kind, lists] : by_kind) compare_elements(lists.first, lists.second, Pairing::kByPosition, out);
}

// ---- The route plan ----

bool same_point(const GridValue& a, const GridValue& b) {
  // Compares the stored bits of the values rather than using ==, so two points match only when
  // their representations are identical.
  return a.kind == b.kind && std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
}

bool same_grid(const Grid& a, const Grid& b) {
  if (a.x.size() != b.x.size() || a.y.size() != b.y.size()) return false;
  for (std::size_t i = 0; i < a.x.size(); ++i) {
    if (!same_point(a.x[i], b.x[i])) return false;
  }
  for (std::size_t i = 0; i < a.y.size(); ++i) {
    if (!same_point(a.y[i], b.y[i])) return false;
  }
  return true;
}

std::string grid_value_text(const Grid& grid, std::size_t i) {
  if (i >= grid.points()) return "beyond the route";
  std::ostringstream out;
  // Seventeen significant digits, so values close enough to round alike at the default precision
  // still print apart.
  out.precision(17);
  for (const GridHalf* half : {&grid.x, &grid.y}) {
    out << (half == &grid.x ? "" : ", ");
    const GridValue v = (*half)[i];
    if (v.kind == ValueKind::kEmpty)
      out << "empty";
    else
      out << v.value;
  }
  return out.str();
}

/// The first point where the plans part, for grids that no curves draw.
void compare_points(const Grid& a, const Grid& b, std::vector<ScenarioDifference>& out) {
  const std::size_t points = std::max(a.points(), b.points());
  for (std::size_t i = 0; i < points; ++i) {
    // A point that only one grid has counts as a difference.
    if (i < a.points() && i < b.points() && same_point(a.x[i], b.x[i]) && same_point(a.y[i], b.y[i])) continue;
    out.push_back({"route plan",
                   "",
                   "changed",
                   static_cast<std::int64_t>(i),
                   std::nullopt,
                   {{"point " + std::to_string(i), grid_value_text(a, i), grid_value_text(b, i)}}});
    // Only the first point where the grids part is reported.
    return;
  }
}

void compare_route(const ScenarioFiles& a, const ScenarioFiles& b, std::vector<ScenarioDifference>& out) {
  if (same_grid(a.grid, b.grid)) return;
  // The last cell index, which is -1 for an empty track.
  const auto upper = [](const ScenarioFiles& f) { return static_cast<std::int64_t>(f.track.size()) - 1; };
  const auto curves_a = read_curves(a.grid, upper(a));
  const auto curves_b = read_curves(b.grid, upper(b));
  const std::size_t before = out.size();
  // Curves are compared only when both grids read. If either fails, nothing is appended here and
  // the check below falls through to points.
  if (curves_a && curves_b) compare_by_kind(*curves_a, *curves_b, out);
  // Curves that read the same, or grids that no curves draw: the plan differs at a point.
  if (out.size() == before) compare_points(a.grid, b.grid, out);
}

// ---- Whatever the elements do not show ----

/// Lists the fields that differ.
class Fields {
 public:
  // Receives a field name and its two values from for_each_changed_field. A text is shown only by
  // its length in bytes; any other field is shown as a 64-bit number.
  template <typename T>
  void operator()(const char* name, const T& a, const T& b) {
    if constexpr (std::is_same_v<T, std::string>) {
      values_.push_back({name, ElementValue("a text of " + std::to_string(a.size()) + " bytes"),
                         ElementValue("a text of " + std::to_string(b.size()) + " bytes")});
    } else {
      values_.push_back({name, ElementValue(std::int64_t{a}), ElementValue(std::int64_t{b})});
    }
  }
  // Moves the collected list out to the caller.
  std::vector<ValueChange> take() { return std::move(values_); }

 private:
  std::vector<ValueChange> values_;
};

std::vector<ValueChange> cell_fields(const TrackCell& a, const TrackCell& b) {
  Fields f;
  for_each_changed_field(a, b, f);
  return f.take();
}

std::vector<ValueChange> entry_fields(const HeaderEntry& a, const HeaderEntry& b) {
  Fields f;
  for_each_changed_field(a, b, f);
  return f.take();
}

/// The first cell, then the first header entry, that differ; for files whose
/// elements all read the same (approach marks laid in another order, say).
void compare_residue(const ScenarioFiles& a, const ScenarioFiles& b, std::vector<ScenarioDifference>& out) {
  // Tracks of different lengths are reported as a single difference of cell counts, before any
  // cell is compared.
  if (a.track.size() != b.track.size()) {
    out.push_back({"track",
                   "",
                   "changed",
                   std::nullopt,
                   std::nullopt,
                   {{"cells", static_cast<std::int64_t>(a.track.size()), static_cast<std::int64_t>(b.track.size())}}});
    return;
  }
  // Only the first differing cell is named, placed at its start in metres. The header and the grid
  // are then not examined.
  for (std::size_t c = 0; c < a.track.size(); ++c) {
    if (a.track[c] == b.track[c]) continue;
    out.push_back({"track cell", std::to_string(c), "changed", static_cast<std::int64_t>(c) * kCellLength, std::nullopt,
                   cell_fields(a.track[c], b.track[c])});
    return;
  }
  for (std::size_t i = 0; i < a.header.size(); ++i) {
    if (a.header[i] == b.header[i]) continue;
    out.push_back({"profile entry", std::to_string(i), "changed", std::nullopt, std::nullopt,
                   entry_fields(a.header[i], b.header[i])});
    return;
  }
  // Track and header match here, so what differs lies in the grid.
  compare_points(a.grid, b.grid, out);
}

/// Settings first, in their own order; then along the line.
void order(std::vector<ScenarioDifference>& differences) {
  // The stable sort keeps settings in the order read_settings gave them, and keeps equal positions
  // in the order they were appended. Among the rest, differences without a position come before
  // those with one, and positions then ascend.
  std::stable_sort(differences.begin(), differences.end(), [](const auto& x, const auto& y) {
    const bool x_setting = x.element == "setting";
    const bool y_setting = y.element == "setting";
    if (x_setting != y_setting) return x_setting;
    if (x.position.has_value() != y.position.has_value()) return !x.position.has_value();
    return x.position.value_or(0) < y.position.value_or(0);
  });
}

}  // namespace

std::vector<ScenarioDifference> compare_scenarios(const ScenarioFiles& a, const ScenarioFiles& b) {
  std::vector<ScenarioDifference> out;
  // Identical files give no differences, and nothing is decoded.
  if (a.header == b.header && a.track == b.track && same_grid(a.grid, b.grid)) return out;
  compare_elements(read_settings(a.header), read_settings(b.header), Pairing::kByNameThenPlace, out);
  compare_route(a, b, out);
  for (const ProfileKind& kind : kProfiles) compare_profile(kind, a.track, b.track, out);
  const auto upper = [](const ScenarioFiles& f) { return static_cast<std::int64_t>(f.track.size()) - 1; };
  compare_elements(read_station_elements(a.header, upper(a)), read_station_elements(b.header, upper(b)),
                   Pairing::kByNameThenPlace, out);
  compare_by_kind(read_track_objects(a.track, a.header), read_track_objects(b.track, b.header), out);
  // The residue is sought only when no element differs, so it never repeats what the elements
  // already show.
  if (out.empty()) compare_residue(a, b, out);
  order(out);
  return out;
}

std::string_view profile_unit(std::string_view element) {
  // Linear search over the four profiles by element name.
  for (const ProfileKind& kind : kProfiles) {
    if (element == kind.element) return kind.unit;
  }
  return "";
}

}  // namespace sb
