#include "analysis/scenario_elements.h"

#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "analysis/profile_contents.h"
#include "analysis/track_slowdowns.h"
#include "decompiler/board_reading.h"
#include "decompiler/post_pass_points.h"
#include "decompiler/route_plan_reading.h"
#include "decompiler/signal_reading.h"
#include "decompiler/station_reading.h"
#include "text/windows1252.h"

namespace sb {
namespace {

using Values = std::vector<std::pair<std::string, ElementValue>>;

ScenarioElement element(std::string kind, std::string name, std::optional<std::int64_t> position, Values values) {
  // End and cell are left unset; in_cell and the curve reader fill them where they apply.
  return {std::move(kind), std::move(name), position, std::nullopt, std::move(values), std::nullopt};
}

// Records the track cell an object was read from, which written_position_text shows beside the
// position.
ScenarioElement in_cell(ScenarioElement e, std::int64_t cell) {
  e.cell = cell;
  return e;
}

ScenarioElement setting(std::string name, ElementValue value) {
  return element("setting", std::move(name), std::nullopt, {{"value", std::move(value)}});
}

std::string two_digits(std::int64_t value) {
  std::ostringstream s;
  // Pads to at least two digits: 7 gives 07, while 123 prints in full.
  s << std::setfill('0') << std::setw(2) << value;
  return s.str();
}

std::string triple(const HeaderEntry& e) {
  return std::to_string(e.number1) + ", " + std::to_string(e.number2) + ", " + std::to_string(e.number3);
}

// ---- Track objects ----

/// Cells where the signalling pass put its own abbattimento points.
std::set<std::int64_t> post_pass_cells(const std::vector<TrackCell>& track) {
  try {
    // Gets the last cell index. The cells the pre-pass lists as compiler_cells become the set that
    // abbattimento consults for "placed by".
    const decompiler::PrePass pre = decompiler::before_post_pass(track, static_cast<std::int64_t>(track.size()) - 1);
    return {pre.compiler_cells.begin(), pre.compiler_cells.end()};
  } catch (const std::exception&) {
    return {};  // points that cannot be told apart are all shown as the description's
  }
}

ScenarioElement signal(const std::vector<TrackCell>& track, std::int64_t c) {
  const TrackCell& stored = track[static_cast<std::size_t>(c)];
  try {
    std::set<UnknownValue> ignored;
    // The group is rebuilt from the marks around the cell, from its fourth word, and from whether
    // it stores a signal time. signal_at then yields a position and ten values, named below in the
    // order of the signal line.
    const auto group = decompiler::group_from_marks(track, c, stored.word4, stored.signal_time != 0);
    const auto v = decompiler::signal_at(c, stored, group, ignored).line.values;
    return element("signal", "", v[0],
                   {{"sx", v[1]},
                    {"s1", v[2]},
                    {"s2", v[3]},
                    {"s3", v[4]},
                    {"rapp", v[5]},
                    {"dx", v[6]},
                    {"d1", v[7]},
                    {"d2", v[8]},
                    {"d3", v[9]},
                    {"tempo", v[10]}});
  } catch (const std::exception&) {
    // Words that no signal line packs: shown as stored.
    return element("signal", "", position_before_cell(c),
                   {{"word 1", stored.word1},
                    {"word 2", stored.word2},
                    {"word 3", stored.word3},
                    {"word 4", stored.word4},
                    {"signal time", stored.signal_time}});
  }
}

/// f_ta leaves only its four approach cells, just before the warning.
bool has_approach_cells(const std::vector<TrackCell>& track, std::size_t warning) {
  // Looks back at most five cells, and never before cell 0 because back stops at warning. Any
  // approach cell among them counts.
  for (std::size_t back = 1; back <= 5 && back <= warning; ++back) {
    if (track[warning - back].type == kSlowdownApproach) return true;
  }
  return false;
}

ScenarioElement slowdown(const std::vector<TrackCell>& track, const Slowdown& s) {
  const TrackCell& start = track[s.start];
  const auto first = static_cast<std::int64_t>(s.start);
  Values values = {{"v", std::int64_t{start.word1}}};
  // The length runs from the start cell to the end cell, given as cell_start of their difference.
  // Without an end, the value is text.
  if (s.end) {
    values.emplace_back("l", cell_start(static_cast<std::int64_t>(*s.end) - first));
  } else {
    values.emplace_back("l", std::string("no end on the track"));
  }
  values.emplace_back("f_tt", std::int64_t{start.word3});
  // Set to 1 only when the slowdown has a warning cell preceded by approach cells; otherwise 0.
  values.emplace_back("f_ta", std::int64_t{s.warning && has_approach_cells(track, *s.warning) ? 1 : 0});
  values.emplace_back("d_v", std::int64_t{start.word2});
  return element("slowdown", "", position_before_cell(first), std::move(values));
}

ScenarioElement speed_board(std::int64_t c, const TrackCell& stored) {
  const decompiler::SpeedBoardLine b = decompiler::speed_board_at(c, stored);
  // The eight speed-board values, named in the order b.values holds them.
  const char* names[8] = {"vas", "vbs", "vcs", "strisces", "vad", "vbd", "vcd", "strisced"};
  Values values;
  for (std::size_t i = 0; i < 8; ++i) values.emplace_back(names[i], b.values[i]);
  return element("speed board", "", b.position, std::move(values));
}

ScenarioElement indication_board(std::int64_t c, const TrackCell& stored, const ScenarioHeader* header) {
  const std::int64_t entry = stored.word1;
  // Without a header, or with an entry number outside it, the raw entry number is shown instead of
  // indexing the header.
  if (!header || entry < 0 || entry >= kHeaderEntries)
    return element("indication board", "", position_before_cell(c), {{"entry", entry}});
  return element("indication board", "", position_before_cell(c),
                 {{"text", windows1252_to_utf8((*header)[static_cast<std::size_t>(entry)].text)}});
}

ScenarioElement abbattimento(std::int64_t c, const TrackCell& stored, bool by_post_pass) {
  // Only a kAbbattimento cell has its value in word1; a kAbbattimentoNoValue cell shows none.
  const ElementValue value =
      stored.type == kAbbattimento ? ElementValue(std::int64_t{stored.word1}) : ElementValue(std::string("none"));
  return element(
      "abbattimento point", "", cell_start(c),
      {{"value", value}, {"placed by", std::string(by_post_pass ? "the signalling pass" : "the description")}});
}

}  // namespace

std::string value_text(const ElementValue& value) {
  if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
  return std::get<std::string>(value);
}

std::vector<ScenarioElement> read_settings(const ScenarioHeader& header) {
  // Each setting reads a fixed entry and field. Background two reads number3 and background three
  // reads number2. The clock joins the repetition entry's words 3 to 5 as hh:mm:ss.
  const HeaderEntry& train = header[kTrainEntry];
  const HeaderEntry& line = header[kLineEntry];
  const HeaderEntry& rep = header[kRepetitionEntry];
  return {
      setting("line name", windows1252_to_utf8(line.text)),
      setting("train number", windows1252_to_utf8(rep.text)),
      setting("line length", std::int64_t{train.number2}),
      setting("coaches", std::int64_t{train.number3}),
      setting("braked mass", std::int64_t{train.number1}),
      setting("sand", std::int64_t{rep.word1}),
      setting("clock", two_digits(rep.word3) + ":" + two_digits(rep.word4) + ":" + two_digits(rep.word5)),
      setting("background one", std::int64_t{line.number1}),
      setting("background two", std::int64_t{line.number3}),
      setting("background three", std::int64_t{line.number2}),
      setting("kilometric progressive one", triple(header[kProgressiveOne])),
      setting("kilometric progressive two", triple(header[kProgressiveTwo])),
      setting("kilometric progressive three", triple(header[kProgressiveThree])),
      setting("signal repetition", std::to_string(rep.number1) + " to " + std::to_string(rep.number2) + " m, " +
                                       std::to_string(rep.number3) + " codes"),
  };
}

std::optional<std::vector<ScenarioElement>> read_curves(const Grid& grid, std::int64_t track_upper) {
  // Fewer than two points, or halves of different lengths, give no curves, which sends
  // compare_route to a point-by-point comparison.
  if (grid.points() < 2 || grid.x.size() != grid.y.size()) return std::nullopt;
  try {
    const auto plan = decompiler::read_route_plan(grid, static_cast<std::int64_t>(grid.points()) - 1, track_upper);
    std::vector<ScenarioElement> curves;
    auto add = [&curves](const decompiler::CurveLine& c) {
      // The keyword is curva, then s for a left curve or d otherwise, then the class digit.
      const std::string keyword = std::string("curva") + (c.left ? 's' : 'd') + c.class_digit;
      curves.push_back(
          {"curve", "", c.start, c.start + c.length, {{"keyword", keyword}, {"length", c.length}}, std::nullopt});
    };
    for (const decompiler::CurveLine& c : plan.curves) add(c);
    // An overrun curve, when read, follows the others.
    if (plan.overrun) add(*plan.overrun);
    // An unfinished plan adds one route plan element at position 0, saying whether drawing had
    // begun.
    if (plan.state != decompiler::PlanState::kFinished) {
      const char* drawn = plan.state == decompiler::PlanState::kNotStarted ? "not begun" : "stopped part-way";
      curves.push_back(element("route plan", "", 0, {{"drawn", std::string(drawn)}}));
    }
    return curves;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<ScenarioElement> read_station_elements(const ScenarioHeader& header, std::int64_t track_upper) {
  std::vector<ScenarioElement> stations;
  try {
    std::set<UnknownValue> ignored;
    const auto boards = static_cast<std::int64_t>(list_board_texts(header).size());
    // The entry bound passed is kFirstBoardEntry minus the number of board texts, so station
    // reading stays below the boards.
    const auto read = decompiler::read_stations(header, decompiler::count_stations(header), kFirstBoardEntry - boards,
                                                track_upper, ignored);
    for (std::size_t i = 0; i < read.size(); ++i) {
      const auto& v = read[i].line.values;
      Values values = {{"kind", v[1]}, {"length", v[2]}};
      // Line values 3 to 12 are named value 4 to value 13, counting from one.
      for (std::size_t k = 3; k <= 12; ++k) values.emplace_back("value " + std::to_string(k + 1), v[k]);
      // read[i] is taken to be header entry i + 1, since stations start at entry 1. Its time is
      // that entry's number4.
      values.emplace_back("time", clock_text(header[i + 1].number4));
      stations.push_back(element("station", windows1252_to_utf8(read[i].line.name), v[0], std::move(values)));
    }
    return stations;
  } catch (const std::exception&) {
    // Entries that no station lines give: what the profile view reads of them.
    stations.clear();
  }
  // Stations pushed before the throw were cleared, so this fallback list stands alone.
  for (const StationInfo& s : list_stations(header)) {
    stations.push_back(element("station", windows1252_to_utf8(s.name), s.position,
                               {{"kind", std::int64_t{s.kind}},
                                {"area", std::to_string(s.area_start) + " to " + std::to_string(s.area_end) + " m"},
                                {"time", clock_text(s.time)}}));
  }
  return stations;
}

namespace {

std::optional<ScenarioElement> object_in_cell(const std::vector<TrackCell>& track, const ScenarioHeader* header,
                                              std::int64_t c, const std::set<std::int64_t>& by_post_pass,
                                              const std::map<std::size_t, Slowdown>& slowdowns) {
  const TrackCell& stored = track[static_cast<std::size_t>(c)];
  switch (stored.type) {
    case kSignal: return in_cell(signal(track, c), c);
    case kSlowdownStart: {
      const auto s = slowdowns.find(static_cast<std::size_t>(c));
      // A slowdown start that find_slowdowns did not return gives no element.
      if (s == slowdowns.end()) return std::nullopt;
      return in_cell(slowdown(track, s->second), c);
    }
    case kSpeedBoard: return in_cell(speed_board(c, stored), c);
    case kIndicationBoard: return in_cell(indication_board(c, stored, header), c);
    case kAbbattimento:
    case kAbbattimentoNoValue: return in_cell(abbattimento(c, stored, by_post_pass.count(c) != 0), c);
    default: return std::nullopt;  // station cells, marks and slowdown cells belong to the elements above
  }
}

std::vector<ScenarioElement> track_objects(const std::vector<TrackCell>& track, const ScenarioHeader* header) {
  std::vector<ScenarioElement> objects;
  // The post-pass cells and the slowdowns are found once for the whole track, then looked up per
  // cell.
  const std::set<std::int64_t> by_post_pass = post_pass_cells(track);
  std::map<std::size_t, Slowdown> slowdowns;
  for (const Slowdown& s : find_slowdowns(track)) slowdowns.emplace(s.start, s);
  for (std::size_t i = 0; i < track.size(); ++i) {
    if (auto o = object_in_cell(track, header, static_cast<std::int64_t>(i), by_post_pass, slowdowns))
      objects.push_back(std::move(*o));
  }
  return objects;
}

}  // namespace

std::vector<ScenarioElement> read_track_objects(const std::vector<TrackCell>& track, const ScenarioHeader& header) {
  return track_objects(track, &header);
}

std::vector<ScenarioElement> read_track_objects(const std::vector<TrackCell>& track) {
  return track_objects(track, nullptr);
}

std::optional<ScenarioElement> track_object_at(const std::vector<TrackCell>& track, const ScenarioHeader* header,
                                               std::int64_t cell) {
  // Cells outside the track give nothing.
  if (cell < 0 || static_cast<std::size_t>(cell) >= track.size()) return std::nullopt;
  std::map<std::size_t, Slowdown> slowdowns;
  // Only a slowdown start needs the slowdown search, and only a point needs the post-pass cells,
  // so other cells skip both whole-track scans.
  if (track[static_cast<std::size_t>(cell)].type == kSlowdownStart) {
    for (const Slowdown& s : find_slowdowns(track)) {
      if (s.start == static_cast<std::size_t>(cell)) slowdowns.emplace(s.start, s);
    }
  }
  const std::uint8_t type = track[static_cast<std::size_t>(cell)].type;
  const bool point = type == kAbbattimento || type == kAbbattimentoNoValue;
  return object_in_cell(track, header, cell, point ? post_pass_cells(track) : std::set<std::int64_t>{}, slowdowns);
}

std::optional<std::int64_t> number_value(const ScenarioElement& e, std::string_view name) {
  // Returns the first value with this name that is a number; a text value of the same name is
  // passed over.
  for (const auto& [key, value] : e.values) {
    if (key != name) continue;
    if (const auto* n = std::get_if<std::int64_t>(&value)) return *n;
  }
  return std::nullopt;
}

std::string element_values_text(const ScenarioElement& e) {
  std::string text;
  for (const auto& [name, value] : e.values) {
    if (!text.empty()) text += ", ";
    text += name + " " + value_text(value);
  }
  return text;
}

std::string signal_shows_text(const ScenarioElement& e) {
  if (e.kind != "signal") return "";
  const auto sx = number_value(e, "sx");
  const auto dx = number_value(e, "dx");
  // Signals shown as stored words have no sx or dx values.
  if (!sx || !dx) return "words no signal line packs";
  const auto group = [&e](const char* a, const char* b, const char* c) {
    return value_text(*number_value(e, a)) + " " + value_text(*number_value(e, b)) + " " +
           value_text(*number_value(e, c));
  };
  std::string text = "sx group " + std::to_string(*sx) + ": " + group("s1", "s2", "s3");
  // A dx of 0 means the signal has no dx group.
  text += *dx == 0 ? "; no dx group" : "; dx group " + std::to_string(*dx) + ": " + group("d1", "d2", "d3");
  const std::int64_t tempo = number_value(e, "tempo").value_or(0);
  // tempo is reported only when sx is 2; otherwise the text says it is not kept.
  if (*sx != 2) {
    text += "; no tempo (kept only when sx is 2)";
  } else {
    text += tempo == 0 ? "; no tempo" : "; tempo " + std::to_string(tempo);
  }
  return text;
}

std::string written_position_text(const ScenarioElement& e) {
  if (!e.position) return "";
  std::string text = std::to_string(*e.position) + " m";
  // The cell and its start, cell × kCellLength metres, follow the written position.
  if (e.cell) text += " (cell " + std::to_string(*e.cell) + ", from " + std::to_string(*e.cell * kCellLength) + " m)";
  return text;
}

}  // namespace sb
