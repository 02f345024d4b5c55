/*
 * Recovers the descriptions by running the readings in the order their results depend on each
 * other. The route plan comes first and decides whether anything past the general section was
 * parsed. Next come the track from before_post_pass, the boards, stations, slowdowns, signals and
 * abbattimento points read from that track, and last the three profiles and the train's header
 * numbers. Recovery gathers everything into one Description and records what the files cannot tell
 * as UnknownValue entries. TrainObjects collects the train's lines with their station ties and
 * hands them to order_train for their final order.
 */
#include "decompiler/recovery.h"

#include <algorithm>
#include <map>

#include "decompiler/abbattimento_reading.h"
#include "decompiler/board_reading.h"
#include "decompiler/general_section.h"
#include "decompiler/mountain_reading.h"
#include "decompiler/post_pass_points.h"
#include "decompiler/profile_points.h"
#include "decompiler/route_plan_reading.h"
#include "decompiler/signal_reading.h"
#include "decompiler/slowdown_reading.h"
#include "decompiler/station_reading.h"
#include "decompiler/station_residue.h"
#include "decompiler/train_order.h"

namespace sb::decompiler {
namespace {

/// The points of one profile of the track, as positions and written values.
std::vector<ProfilePoint> profile(const std::vector<TrackCell>& track, std::uint8_t TrackCell::*field, bool closed,
                                  std::int64_t scale, std::int64_t offset) {
  // One byte per cell is copied through the member pointer, so all three profiles share this
  // extraction, and the index in `fields` is the cell number.
  std::vector<std::uint8_t> fields;
  fields.reserve(track.size());
  for (const TrackCell& c : track) fields.push_back(c.*field);
  std::vector<ProfilePoint> points;
  for (const FieldPoint& p : profile_points(fields, closed)) {
    // Each point becomes the start position of its cell and a value scaled, then shifted. With
    // scale 1 and offset 0 the stored field is kept. A speed field of 3 gives 3 * kSpeedStep.
    points.push_back({cell_start(p.cell), std::int64_t{p.field} * scale - offset});
  }
  return points;
}

/// Station cells as the track holds them: a later station may have replaced one.
std::set<std::int64_t> station_cells(const std::vector<StationReading>& stations, const std::vector<TrackCell>& track) {
  // Station j is stored 1-based in word1, so station 0 is checked against word1 == 1. A cell whose
  // type or word1 differs was overwritten by a later station and is left out. A negative cell
  // means the station has no cell.
  std::set<std::int64_t> cells;
  for (std::size_t j = 0; j < stations.size(); ++j) {
    const std::int64_t c = stations[j].cell;
    if (c < 0) continue;
    const TrackCell& cell = track[static_cast<std::size_t>(c)];
    if (cell.type == kStationCell && cell.word1 == static_cast<std::int16_t>(j + 1)) cells.insert(c);
  }
  return cells;
}

/// The train's lines in the conventional order (stations, slowdowns, signals,
/// points), with what constrains their order.
class TrainObjects {
 public:
  // Must run before add_slowdowns and add_signals, because they look up station_at_, which maps a
  // station cell to that station's index in objects_.
  void add_stations(const std::vector<StationReading>& stations) {
    for (const StationReading& s : stations) {
      if (s.cell >= 0) station_at_[s.cell] = objects_.size();
      objects_.push_back({s.line, s.marks, -1, s.ends_parse || s.leaves_parse});
    }
  }
  void add_slowdowns(const std::vector<SlowdownReading>& slowdowns) {
    for (const SlowdownReading& s : slowdowns) objects_.push_back({s.line, {}, station_before(s.under_station), false});
  }
  /// `under_station`: cells of signals that a station replaced.
  void add_signals(std::vector<SignalReading> signals, const std::set<std::int64_t>& under_station) {
    // Sorting by cell puts the residue signals, which run() appends after the ones read from
    // cells, into track order too.
    std::sort(signals.begin(), signals.end(), [](const auto& a, const auto& b) { return a.cell < b.cell; });
    for (const SignalReading& s : signals) {
      // Only a signal whose cell a station replaced is tied to that station. All others carry -1.
      const std::int64_t under = under_station.count(s.cell) ? s.cell : -1;
      objects_.push_back({s.line, s.marks, station_before(under), false});
    }
  }
  void add_points(const std::vector<AbbattimentoLine>& points) {
    for (const AbbattimentoLine& p : points) objects_.push_back({p, {}, -1, false});
  }
  // Moves objects_ out, so this is meant to be called once.
  std::vector<TrainLine> ordered(const std::vector<TrackCell>& track) {
    return order_train(std::move(objects_), track);
  }

 private:
  // -1 stands for no station. Any other cell must have been recorded by add_stations, since at()
  // throws std::out_of_range for a cell that is not in the map.
  std::int64_t station_before(std::int64_t cell) const {
    if (cell < 0) return -1;
    return static_cast<std::int64_t>(station_at_.at(cell));
  }
  std::vector<TrainObject> objects_;
  std::map<std::int64_t, std::size_t> station_at_;
};

class Recovery {
 public:
  Recovery(const ScenarioFrame& frame, const Grid& grid, const ScenarioHeader& header)
      : frame_(frame), grid_(grid), header_(header) {}

  // With no plan point, the parse ended in the general section: the train stays unread and nothing
  // else is read. read_route must run before read_profiles because the stop it sets decides
  // whether the gradients are closed, and read_objects must run before it because it sets
  // train_closed_.
  Description run() {
    const RoutePlanReading plan = read_route_plan(grid_, frame_.route_length, frame_.upper);
    read_general_section(header_, frame_.route_length, plan.state != PlanState::kNotStarted, d_.line, d_.unknown);
    if (plan.state == PlanState::kNotStarted) {
      d_.unknown.insert(UnknownValue::kTrainNotRead);
      if (d_.line.needs_stop_line) d_.unknown.insert(UnknownValue::kStopCause);
      return std::move(d_);
    }
    read_route(plan);
    const PrePass pre = before_post_pass(frame_.track, frame_.upper);
    // The same compiler cells are passed on to read_mountains.
    if (!pre.compiler_cells.empty()) d_.unknown.insert(UnknownValue::kPostPassDuplicate);
    read_objects(pre.track, pre.compiler_cells);
    read_profiles(pre.track);
    if (d_.line.stop != LineStop::kNone) d_.unknown.insert(UnknownValue::kTrainNotRead);
    if (d_.line.needs_stop_line) d_.unknown.insert(UnknownValue::kStopCause);
    return std::move(d_);
  }

 private:
  void read_route(const RoutePlanReading& plan) {
    d_.line.curves = plan.curves;
    d_.line.overrun_curve = plan.overrun;
    if (plan.state == PlanState::kUnfinished) {
      d_.line.stop = LineStop::kInBody;
      d_.line.needs_stop_line = !plan.overrun;  // the overrunning curve stops the parse itself
    }
    if (!plan.curves.empty() || plan.overrun) d_.unknown.insert(UnknownValue::kCurveSplit);
  }

  /// Boards, stations and what lay under station cells first: they decide
  /// which cells hold which line's objects.
  void read_objects(const std::vector<TrackCell>& track, const std::vector<std::int64_t>& compiler_cells) {
    const std::int64_t upper = frame_.upper;
    const std::int64_t count = count_stations(header_);
    IndicationBoards boards = read_indication_boards(header_, track, count, upper);
    // Example: with 3 boards read, the stations' slot is kFirstBoardEntry - 3.
    const std::int64_t board_slot = kFirstBoardEntry - static_cast<std::int64_t>(boards.lines.size());
    const std::vector<StationReading> stations = read_stations(header_, count, board_slot, upper, d_.unknown);
    // The train profiles count as closed unless the last station ended the parse. With no stations
    // there is nothing to end it.
    train_closed_ = stations.empty() || !stations.back().ends_parse;
    for (const StationReading& s : stations) {
      if (s.line.unreadable_from >= 0) d_.unknown.insert(UnknownValue::kStopCause);
    }
    std::set<std::int64_t> cells = station_cells(stations, track);
    const std::vector<SlowdownReading> slowdowns = read_slowdowns(track, upper, cells, d_.unknown);
    std::vector<SignalReading> signals = read_signals(track, upper, d_.unknown);
    // Needs the boards before they are moved into read_line_objects. It yields the signals and
    // speed boards found under station cells.
    const StationResidue residue = resolve_station_cells(track, cells, stations, signals, boards, d_.unknown);

    read_line_objects(track, compiler_cells, residue, std::move(boards));
    std::set<std::int64_t> under;
    // The cells are collected before the residue signals are appended, so add_signals can tie each
    // of them to the station that replaced it.
    for (const SignalReading& s : residue.signals) under.insert(s.cell);
    signals.insert(signals.end(), residue.signals.begin(), residue.signals.end());
    const std::vector<AbbattimentoLine> points = read_abbattimento(track, upper, d_.unknown);
    // Any board, signal, slowdown or point puts kPositionInCell among the unknowns.
    if (!d_.line.speed_boards.empty() || !d_.line.indication_boards.empty() || !signals.empty() || !slowdowns.empty() ||
        !points.empty()) {
      d_.unknown.insert(UnknownValue::kPositionInCell);
    }
    TrainObjects objects;
    // The order of these calls is the conventional order of the train's lines, and stations come
    // first so station_before can find them.
    objects.add_stations(stations);
    objects.add_slowdowns(slowdowns);
    objects.add_signals(std::move(signals), under);
    objects.add_points(points);
    d_.train.lines = objects.ordered(track);
  }

  void read_line_objects(const std::vector<TrackCell>& track, const std::vector<std::int64_t>& compiler_cells,
                         const StationResidue& residue, IndicationBoards boards) {
    d_.line.mountains = read_mountains(track, frame_.upper, compiler_cells);
    if (!d_.line.mountains.empty()) d_.unknown.insert(UnknownValue::kMountainSplit);
    d_.line.speed_boards = read_speed_boards(track, frame_.upper);
    d_.line.speed_boards.insert(d_.line.speed_boards.end(), residue.speed_boards.begin(), residue.speed_boards.end());
    // Boards read from cells and those recovered under stations are merged into one list ordered
    // by position.
    std::sort(d_.line.speed_boards.begin(), d_.line.speed_boards.end(),
              [](const auto& a, const auto& b) { return a.position < b.position; });
    d_.line.indication_boards = std::move(boards.lines);
  }

  void read_profiles(const std::vector<TrackCell>& track) {
    // The gradients belong to the line and are closed only when the line had no stop. Adhesion and
    // speed belong to the train and use train_closed_.
    const bool line_closed = d_.line.stop == LineStop::kNone;
    d_.line.gradients = profile(track, &TrackCell::gradient, line_closed, 1, kGradientOffset);
    d_.train.adhesion = profile(track, &TrackCell::adhesion, train_closed_, 1, 0);
    d_.train.speed = profile(track, &TrackCell::speed_limit, train_closed_, kSpeedStep, 0);
    // An unclosed gradient profile counts only when it has points. An unclosed train profile
    // always counts.
    if ((!line_closed && !d_.line.gradients.empty()) || !train_closed_) {
      d_.unknown.insert(UnknownValue::kValueAfterStop);
    }
    const HeaderEntry& train = header_[kTrainEntry];
    const HeaderEntry& clock = header_[kRepetitionEntry];
    d_.train.braked_mass = train.number1;
    d_.train.coaches = train.number3;
    d_.train.sand = clock.word1;
    d_.train.clock = {clock.word3, clock.word4, clock.word5};
  }

  const ScenarioFrame& frame_;
  const Grid& grid_;
  const ScenarioHeader& header_;
  Description d_;
  // Set by read_objects and read by read_profiles.
  bool train_closed_ = true;
};

}  // namespace

Description recover(const ScenarioFrame& frame, const Grid& grid, const ScenarioHeader& header) {
  return Recovery(frame, grid, header).run();
}

}  // namespace sb::decompiler
