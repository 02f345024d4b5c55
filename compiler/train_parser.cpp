// The train half of `memorizza_dati`: make-up, clock, profiles, stations,
// signals, slowdowns and abbattimento points.

#include <algorithm>
#include <optional>

#include "compiler/description_parser.h"
#include "compiler/placements.h"
#include "model/error_catalogue.h"
#include "model/recorded_fault.h"
#include "model/stored_value.h"

namespace sb {
namespace {

/// A station position passes the range test with this much more room than
/// other positions: its area and marks lie after it.
constexpr std::int64_t kStationMargin = 800;
constexpr std::int32_t kStationLengthStep = 100;
/// Value 5 counts only for stations at least this long.
constexpr std::int32_t kShortStation = 600;
/// Stations of this kind and above are kept in the header only.
constexpr std::uint8_t kFirstHeaderOnlyKind = 25;
/// Object code of the marks a station lays before its cell.
constexpr int kStationMarkCode = 8;
/// Metres that must lie between the end of one station's area and the next.
constexpr std::int64_t kStationGap = 350;

class TrainParser : DescriptionParser {
 public:
  TrainParser(ScenarioModel& model, Folder& folder, const LineHandover& handover, std::string bytes,
              Provenance* provenance)
      : DescriptionParser(model, folder, FaultSource::File::kTrain, model.identity.train_description_file(),
                          std::move(bytes), provenance),
        board_slot_(handover.board_slot) {}

  void run();

 private:
  void parse();
  void find_start();
  Flow keyword(const std::string& token);
  Flow speed_point();
  Flow adhesion_point();
  Flow signal();
  Flow slowdown();
  Flow abbattimento();
  Flow station();
  void read_station_values(HeaderEntry& e);
  void station_area(HeaderEntry& e, std::int64_t p, std::uint8_t kind, std::int64_t n);
  Flow station_track(HeaderEntry& e, std::int64_t p, std::uint8_t kind);
  void write_speed(std::int64_t index);
  void write_adhesion(std::int64_t index);
  void after_loop();

  const std::int32_t board_slot_;
  std::int32_t station_ = kFirstStationEntry;  ///< j: header entry of the next station
  std::int64_t speed_fill_ = 0;
  std::int64_t adhesion_fill_ = 0;
  std::int32_t speed_ = 0;  ///< speed in force, km/h
  std::int32_t adhesion_ = 0;
  SourceLine speed_source_;  ///< the lines of the speed and adhesion in force
  SourceLine adhesion_source_;
};

void TrainParser::run() {
  naming_lines([this] { parse(); });
}

void TrainParser::parse() {
  find_start();
  while (auto token = next_token()) {
    Flow flow = setting([&] { return keyword(*token); });
    if (flow == Flow::kStop) return;
    if (flow == Flow::kLeave) break;
  }
  after_loop();
}

void TrainParser::find_start() {
  while (!in_.at_end()) {
    if (contains(lower_cp1252(in_.read_text()), "[generale]")) break;
  }
}

/// Every matching test acts, in this order, until one ends the loop.
Flow TrainParser::keyword(const std::string& token) {
  const std::string t = lower_cp1252(token);
  auto& h = m_.header;
  if (contains(t, "frenata") && contains(t, "massa")) h[kTrainEntry].number1 = in_.read_int32();
  if (contains(t, "vetture")) h[kTrainEntry].number3 = in_.read_int32();
  Flow flow = Flow::kNext;
  if (contains(t, "velocit")) flow = speed_point();
  if (flow == Flow::kNext && contains(t, "aderenza")) flow = adhesion_point();
  if (flow != Flow::kNext) return flow;
  if (contains(t, "orologio")) {
    h[kRepetitionEntry].word3 = in_.read_int16();
    h[kRepetitionEntry].word4 = in_.read_int16();
    h[kRepetitionEntry].word5 = in_.read_int16();
  }
  if (contains(t, "sabbia")) h[kRepetitionEntry].word1 = in_.read_int16();
  if (contains(t, "segnale")) flow = signal();
  if (flow == Flow::kNext && contains(t, "rallentamento")) flow = slowdown();
  if (flow == Flow::kNext && contains(t, "abbattimento")) flow = abbattimento();
  if (flow == Flow::kNext && contains(t, "stazione")) flow = station();
  return flow;
}

void TrainParser::write_speed(std::int64_t index) {
  m_.cell(index).speed_limit = fit8(stored_speed(speed_), "speed / 5");
  credit(index, CellPart::kSpeed, speed_source_);
}

void TrainParser::write_adhesion(std::int64_t index) {
  if (!m_.in_track(index)) throw ReadFailure("adhesion fill beyond the end of the track", token_line_);
  m_.cell(index).adhesion = low8(adhesion_);
  credit(index, CellPart::kAdhesion, adhesion_source_);
}

Flow TrainParser::speed_point() {
  const std::int32_t p = in_.read_int32();
  const std::int32_t v = in_.read_int32();
  if (outside(p)) return beyond_track(p);
  const std::int64_t n = cell_at(p);
  if (n > 0) {
    do {
      if (speed_fill_ >= m_.track_upper) break;
      write_speed(speed_fill_++);
    } while (speed_fill_ < n);
  }
  speed_ = v;
  speed_source_ = source_here();
  return Flow::kNext;
}

Flow TrainParser::adhesion_point() {
  const std::int32_t p = in_.read_int32();
  const std::int32_t a = in_.read_int32();
  if (outside(p)) return beyond_track(p);
  const std::int64_t n = cell_at(p);
  if (n > 0) {
    do {
      write_adhesion(adhesion_fill_++);
    } while (adhesion_fill_ < n);
  }
  adhesion_ = a;
  adhesion_source_ = source_here();
  return Flow::kNext;
}

Flow TrainParser::signal() {
  SignalValues s;
  for (std::int32_t* v : {&s.posizione, &s.sx, &s.s1, &s.s2, &s.s3, &s.rapp, &s.dx, &s.d1, &s.d2, &s.d3, &s.tempo}) {
    *v = in_.read_int32();
  }
  if (outside(s.posizione) || cell_after(s.posizione) < 0) return beyond_track(s.posizione);
  const std::int64_t c = cell_after(s.posizione);
  return watching(c - 8, c, [&] {
    memo_segnale(m_, s);
    // An earlier code, even one left by the line half, also stops here.
    return m_.error_code > 0 ? stop_at(m_.error_code, s.posizione) : Flow::kNext;
  });
}

Flow TrainParser::slowdown() {
  SlowdownValues s;
  for (std::int32_t* v : {&s.x, &s.v, &s.l, &s.f_tt, &s.f_ta, &s.d_v}) *v = in_.read_int32();
  if (outside(s.x) || cell_after(s.x) < 0) return beyond_track(s.x);
  // Approach cells, warning, start and end, whatever the sign of the length.
  const std::int64_t approach = cell_at(std::int64_t{s.x} - kWarningDistance) - 3;
  const std::int64_t start = cell_after(s.x);
  const std::int64_t end = cell_after(std::int64_t{s.x} + s.l);
  return watching(std::min({approach, start, end}), std::max(start, end), [&] {
    memo_rallentamento(m_, s);
    return m_.error_code > 0 ? stop_at(m_.error_code, s.x) : Flow::kNext;
  });
}

Flow TrainParser::abbattimento() {
  const std::int32_t p = in_.read_int32();
  const std::int32_t w = in_.read_int32();
  const std::int64_t c = cell_at(p);
  if (outside(p) || c < 0) return beyond_track(p);
  TrackCell& cell = m_.cell(c);
  if (!is_free(cell)) return stop_at(kAbbattimentoOccupied, p);
  if (w > 0) {
    cell.type = kAbbattimento;
    cell.word1 = low16(w);
  } else {
    cell.type = kAbbattimentoNoValue;
  }
  credit(c, CellPart::kObject, source_here());
  return Flow::kNext;
}

Flow TrainParser::station() {
  namespace f = station_field;
  HeaderEntry& e = m_.header[static_cast<std::size_t>(station_)];
  credit_entry(station_, source_here());
  const std::int32_t p = in_.read_int32();
  e.*f::position = p;
  if (outside(p, kStationMargin)) return beyond_track(p);
  if (p % kCellLength != 0) return stop_at(kStationPositionNotMultiple, p);
  const std::uint8_t kind = in_.read_uint8();
  e.*f::kind = kind;
  const std::int32_t n = in_.read_int32();
  if (n % kStationLengthStep != 0) return stop_at(kStationLengthNotMultiple, p);
  read_station_values(e);
  station_area(e, p, kind, n);
  if (n < kShortStation) e.*f::value5 = 0;
  if (station_ == kFirstStationEntry) e.*f::value5 = e.*f::value6 = 0;
  return station_track(e, p, kind);
}

/// Values 4 to 17 of a station line, each in the width of its field.
void TrainParser::read_station_values(HeaderEntry& e) {
  e.byte2 = in_.read_uint8();
  e.*station_field::value5 = in_.read_uint8();
  e.*station_field::value6 = in_.read_uint8();
  e.word1 = in_.read_int16();
  e.word2 = in_.read_int16();
  e.byte3 = in_.read_uint8();
  e.word3 = in_.read_int16();
  e.word4 = in_.read_int16();
  e.word5 = in_.read_int16();
  e.byte4 = in_.read_uint8();
  const std::int64_t hours = in_.read_int32();
  const std::int64_t minutes = in_.read_int32();
  const std::int64_t seconds = in_.read_int32();
  e.*station_field::time = fit32((hours * 60 + minutes) * 60 + seconds, "station time");
  e.*station_field::name = in_.read_stored_text();
}

/// The station's area around position p, by kind.
void TrainParser::station_area(HeaderEntry& e, std::int64_t p, std::uint8_t kind, std::int64_t n) {
  namespace f = station_field;
  if (kind == 5 || kind == 6) {
    e.*f::area_start = fit32(p - n, "station area start");
    e.*f::area_end = fit32(p + 150, "station area end");
    e.*f::value6 = 0;
  } else if (kind == 7 || kind == 8) {
    e.*f::area_start = fit32(p - n, "station area start");
    e.*f::area_end = fit32(p + n, "station area end");
    e.*f::value6 = 0;
  } else {
    const std::int64_t lengthened = e.*f::value6 != 0 ? kCellLength : 0;
    e.*f::area_start = fit32(r(static_cast<double>(p) - static_cast<double>(n) / 2.0), "station area start");
    e.*f::area_end = fit32(r(static_cast<double>(p) + static_cast<double>(n) / 2.0) + lengthened, "station area end");
  }
}

/// Station marks and station cell, then the rules between stations.
Flow TrainParser::station_track(HeaderEntry& e, std::int64_t p, std::uint8_t kind) {
  const double end_cell = e.*station_field::area_end / static_cast<double>(kCellLength) - 1.0;
  const bool on_track = kind < kFirstHeaderOnlyKind;
  if (on_track && r(end_cell) > m_.track_upper) return stop_at(kStationBeyondTrack, p);
  if (on_track && kind != 5 && kind != 6) {
    for (int i = 1; i <= 4; ++i) {
      const double y = end_cell - i;
      if (y <= 1) continue;
      m_.cell(r(y)).approach_mark = static_cast<std::uint8_t>(kStationMarkCode * 10 + i);
      credit(r(y), CellPart::kMark, source_here());
    }
  }
  if (on_track) {
    if (end_cell <= 1) return stop(kStationCellTooLow);
    TrackCell& cell = m_.cell(r(end_cell));
    cell.type = kStationCell;
    cell.word1 = static_cast<std::int16_t>(station_);
    credit(r(end_cell), CellPart::kObject, source_here());
  }
  const std::int64_t start = e.*station_field::area_start;
  if (station_ > kFirstStationEntry && start - kStationGap < m_.header[station_ - 1].*station_field::area_end) {
    return stop_at(kStationsTooClose, p);
  }
  if (++station_ >= board_slot_) return stop(kStationTableFull);
  return Flow::kNext;
}

/// Both profiles reach cell U - 3; then the progressives are checked.
void TrainParser::after_loop() {
  close_and_delete();
  const std::int64_t last = std::int64_t{m_.track_upper} - 2;
  do {
    write_speed(speed_fill_++);
  } while (speed_fill_ < last);
  do {
    write_adhesion(adhesion_fill_++);
  } while (adhesion_fill_ < last);
  for (int entry : {kProgressiveThree, kProgressiveTwo, kProgressiveOne}) {
    const HeaderEntry& e = m_.header[entry];
    if (e.number1 % kCellLength != 0 || e.number2 % kCellLength != 0) {
      record_fault(m_, kProgressiveNotMultiple, {FaultSource::File::kLine, 0, {}});
    }
  }
}

}  // namespace

void parse_train_description(ScenarioModel& model, Folder& folder, const LineHandover& handover,
                             Provenance* provenance) {
  const std::string name = model.identity.train_description_file();
  std::optional<std::string> bytes = folder.read(name);
  if (!bytes) throw ReadFailure("no train description file '" + name + "'", 0);
  TrainParser parser(model, folder, handover, std::move(*bytes), provenance);
  parser.run();
}

}  // namespace sb
