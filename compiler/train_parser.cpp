// The train half of `memorizza_dati`: make-up, clock, profiles, stations,
// signals, slowdowns and abbattimento points.

#include <algorithm>
#include <optional>

#include "compiler/cell_occupant.h"
#include "compiler/description_parser.h"
#include "compiler/placements.h"
#include "compiler/value_checks.h"
#include "model/error_catalogue.h"
#include "model/recorded_fault.h"
#include "model/stored_value.h"

namespace sb {
namespace {

/// Object code of the marks a station lays before its cell.
constexpr int kStationMarkCode = 8;
/// Values of a station line: the time and the name.
constexpr int kStationHours = 14;
constexpr int kStationName = 17;

/// The position a profile has reached, with its line, for the order warning.
struct LastPoint {
  std::int64_t position = 0;
  int line = 0;  ///< 0: none yet
};

// Reads the train description keyword by keyword on top of DescriptionParser. Between keywords it
// keeps the speed and adhesion in force and how far each profile has been filled, so each new
// point fills the cells before it with the value of the previous point.
class TrainParser : DescriptionParser {
 public:
  // Header entries from board_slot_ upward hold the line's indication boards, so the station
  // entries must stay below it.
  TrainParser(ScenarioModel& model, Folder& folder, const LineHandover& handover, std::string bytes, BuildRecord record)
      : DescriptionParser(model, folder, FaultSource::File::kTrain, model.identity.train_description_file(),
                          std::move(bytes), record),
        handover_(handover),
        board_slot_(handover.board_slot) {}

  void run();

 private:
  void parse();
  void find_start();
  Flow keyword(const std::string& token);
  void make_up(const std::string& t);
  Flow speed_point();
  Flow adhesion_point();
  Flow signal();
  Flow slowdown();
  Flow abbattimento();
  Flow station();
  void read_station_values(HeaderEntry& e);
  void station_area(HeaderEntry& e, std::int64_t p, std::uint8_t kind, std::int64_t n);
  Flow station_track(HeaderEntry& e, std::int64_t p, std::uint8_t kind);
  void warn_replaced(std::int64_t cell);
  Flow placed(std::int64_t position, int earlier_code, const FaultSource& earlier, std::int64_t cell);
  void write_speed(std::int64_t index);
  void write_adhesion(std::int64_t index);
  void in_order(LastPoint& last, std::int64_t position, std::string_view what);
  void after_loop();

  const LineHandover& handover_;
  const std::int32_t board_slot_;
  std::int32_t station_ = kFirstStationEntry;  ///< j: header entry of the next station
  // Next cell the speed profile writes. Like adhesion_fill_, it only grows.
  std::int64_t speed_fill_ = 0;
  std::int64_t adhesion_fill_ = 0;
  std::int32_t speed_ = 0;  ///< speed in force, km/h
  std::int32_t adhesion_ = 0;
  SourceLine speed_source_;  ///< the lines of the speed and adhesion in force
  SourceLine adhesion_source_;
  FaultElement speed_element_;  ///< the speed point in force, as a fault names it
  FieldSpan speed_value_;       ///< where its speed value lies
  LastPoint last_speed_, last_adhesion_;
};

void TrainParser::run() {
  naming_lines([this] { parse(); });
}

// A kStop returns without after_loop, so neither profile is completed. A kLeave ends the reading
// but still completes both profiles.
void TrainParser::parse() {
  find_start();
  while (auto token = next_token()) {
    Flow flow = setting([&] { return keyword(*token); });
    if (flow == Flow::kStop) return;
    if (flow == Flow::kLeave) break;
  }
  after_loop();
}

// Tokens are read only after the first text line that, case-folded, contains "[generale]".
void TrainParser::find_start() {
  const bool empty = in_.at_end();
  while (!in_.at_end()) {
    if (contains(lower_cp1252(in_.read_text()), "[generale]")) return;
  }
  // Without its section line the whole file is passed over, and a train
  // without stations or signals still compiles: say so.
  if (warnings_ != nullptr) {
    // The log front is read only when the file had text, since an empty file has no first line to
    // point at.
    const FieldSpan first = empty ? FieldSpan{} : in_.log().front();
    warnings_->push_back({kWarnNothingRead, FaultSource::File::kTrain, first.line, first.column, first.end_column,
                          empty ? "the train description is empty"
                                : "it has no [generale] line, and only what follows one is read",
                          {}, {}});
  }
}

/// Every matching test acts, in this order, until one ends the loop.
Flow TrainParser::keyword(const std::string& token) {
  const std::string t = lower_cp1252(token);
  keyword_read((contains(t, "frenata") && contains(t, "massa")) || contains(t, "vetture") || contains(t, "velocit") ||
               contains(t, "aderenza") || contains(t, "orologio") || contains(t, "sabbia") || contains(t, "segnale") ||
               contains(t, "rallentamento") || contains(t, "abbattimento") || contains(t, "stazione"));
  // Each matching test reads its own values from the stream in the order of these tests, so a
  // token that names two keywords consumes both sets of values, one after the other.
  make_up(t);
  Flow flow = Flow::kNext;
  if (contains(t, "velocit")) flow = speed_point();
  if (flow == Flow::kNext && contains(t, "aderenza")) flow = adhesion_point();
  // A speed or adhesion point that stopped or left returns here, before any clock, sand, signal or
  // later values are read.
  if (flow != Flow::kNext) return flow;
  auto& h = m_.header;
  if (contains(t, "orologio")) {
    h[kRepetitionEntry].word3 = in_.read_int16();
    h[kRepetitionEntry].word4 = in_.read_int16();
    h[kRepetitionEntry].word5 = in_.read_int16();
    setting_line("orologio");
    if (warning()) {
      const HeaderEntry& e = h[kRepetitionEntry];
      // The clock is checked as hours, minutes and seconds, blamed from value 1.
      warn(check_time(e.word3, e.word4, e.word5, 1, kWarnTrainSetting));
    }
  }
  if (contains(t, "sabbia")) {
    h[kRepetitionEntry].word1 = in_.read_int16();
    setting_line("sabbia");
  }
  if (contains(t, "segnale")) flow = signal();
  if (flow == Flow::kNext && contains(t, "rallentamento")) flow = slowdown();
  if (flow == Flow::kNext && contains(t, "abbattimento")) flow = abbattimento();
  if (flow == Flow::kNext && contains(t, "stazione")) flow = station();
  return flow;
}

/// Braked mass and coaches, the first two tests of every keyword.
void TrainParser::make_up(const std::string& t) {
  auto& h = m_.header;
  if (contains(t, "frenata") && contains(t, "massa")) {
    h[kTrainEntry].number1 = in_.read_int32();
    setting_line("percentuale massa frenata");
    // A negative percentage is only warned about. The value stays stored.
    if (h[kTrainEntry].number1 < 0) {
      warn(kWarnTrainSetting, {1}, "a braked-mass percentage of " + std::to_string(h[kTrainEntry].number1));
    }
  }
  if (contains(t, "vetture")) {
    h[kTrainEntry].number3 = in_.read_int32();
    setting_line("numero vetture");
    if (warning()) warn(check_coaches(h[kTrainEntry].number3));
  }
}

void TrainParser::in_order(LastPoint& last, std::int64_t position, std::string_view what) {
  if (last.line > 0 && position < last.position) {
    warn(kWarnOutOfOrder, {1},
         "this " + std::string(what) + " at " + std::to_string(position) + " m comes after one at " +
             std::to_string(last.position) + " m (line " + std::to_string(last.line) +
             "): the profile is filled forward only, so the order changes the result",
         {{FaultSource::File::kTrain, last.line, "the " + std::string(what) + " before it"}});
  }
  last = {position, token_line_};
}

void TrainParser::write_speed(std::int64_t index) {
  try {
    // A speed whose stored form does not fit 8 bits is refused by fit8. The refusal is turned into
    // a fault on value 2 of the line that set the speed, not on the current line.
    m_.cell(index).speed_limit = fit8(stored_speed(speed_), "speed / 5");
  } catch (const ReadFailure&) {
    // Refused where it is stored, on a later line: the value that set it is at fault.
    const bool above = stored_speed(speed_) > 0;
    throw value_refused("speed " + std::to_string(speed_) + " km/h is " +
                            (above ? "above " + std::to_string(kFastestSpeed) + " km/h, the fastest a cell holds"
                                   : std::string("below 0 km/h")),
                        2, speed_value_, speed_element_);
  }
  credit(index, CellPart::kSpeed, speed_source_);
}

void TrainParser::write_adhesion(std::int64_t index) {
  // The speed fill stops quietly at track_upper, but the adhesion fill refuses any cell outside
  // the track.
  if (!m_.in_track(index)) throw ReadFailure("adhesion fill beyond the end of the track", token_line_);
  m_.cell(index).adhesion = low8(adhesion_);
  credit(index, CellPart::kAdhesion, adhesion_source_);
}

Flow TrainParser::speed_point() {
  const std::int32_t p = in_.read_int32();
  const std::int32_t v = in_.read_int32();
  if (outside(p)) return beyond_track(p, "speed-limit point");
  if (warning()) {
    in_order(last_speed_, p, "speed-limit point");
    warn(check_speed_limit(v));
  }
  // Cells from speed_fill_ up to n - 1 get the speed set by the previous point, and this point's
  // speed starts at cell n. A point at cell 0 writes nothing. When the fill has already passed n,
  // as after an out-of-order point, the do-while still writes one cell.
  const std::int64_t n = cell_at(p);
  if (n > 0) {
    do {
      if (speed_fill_ >= m_.track_upper) break;
      write_speed(speed_fill_++);
    } while (speed_fill_ < n);
  }
  speed_ = v;
  // These remember where this speed came from, so that write_speed, on a later line, can blame
  // this line's value.
  speed_value_ = value_span(2);
  speed_source_ = source_here();
  speed_element_ = element_here();
  speed_element_.role = FaultElement::Role::kValueStored;
  return Flow::kNext;
}

Flow TrainParser::adhesion_point() {
  const std::int32_t p = in_.read_int32();
  const std::int32_t a = in_.read_int32();
  if (outside(p)) return beyond_track(p, "adhesion point");
  if (warning()) {
    in_order(last_adhesion_, p, "adhesion point");
    warn(check_adhesion(a));
  }
  // Same forward fill as the speed profile: the previous adhesion reaches cell n - 1.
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

/// After a signal or slowdown was placed or refused. A code already recorded
/// before it (by the line half) also stops the train description here, at
/// this line's position: the fault then repeats the earlier one.
Flow TrainParser::placed(std::int64_t position, int earlier_code, const FaultSource& earlier, std::int64_t cell) {
  // An error_code of 0 or below means the placement left no code.
  if (m_.error_code <= 0) return Flow::kNext;
  // Read before stop_at, which records this line's position in place of the earlier one.
  const std::int32_t earlier_position = m_.error_position;
  // Repeated means the same code was already recorded before this placement ran.
  const bool repeated = earlier_code > 0 && m_.error_code == earlier_code;
  stop_at(m_.error_code, position);
  if (repeated) {
    if (earlier.element.first_line > 0) m_.fault_source.element = earlier.element;
    m_.fault_source.element.role = FaultElement::Role::kRepeated;
    m_.fault_source.element.position = earlier_position;
  } else {
    m_.fault_source.cell = cell;
  }
  return Flow::kStop;
}

Flow TrainParser::signal() {
  SignalValues s;
  // All eleven values are read before any check, so a refused signal still consumes its whole
  // line.
  for (std::int32_t* v : {&s.posizione, &s.sx, &s.s1, &s.s2, &s.s3, &s.rapp, &s.dx, &s.d1, &s.d2, &s.d3, &s.tempo}) {
    *v = in_.read_int32();
  }
  if (outside(s.posizione)) return beyond_track(s.posizione, "signal");
  if (cell_after(s.posizione) < 0) return before_track(s.posizione, "signal");
  if (warning()) warn(check_signal(s));
  const std::int64_t c = cell_after(s.posizione);
  const int earlier_code = m_.error_code;
  // Snapshot taken before memo_segnale may overwrite fault_source.
  const FaultSource earlier = earlier_code > 0 ? m_.fault_source : FaultSource{};
  return watching(c - 8, c, [&] {
    memo_segnale(m_, s);
    // An earlier code, even one left by the line half, also stops here.
    return placed(s.posizione, earlier_code, earlier, m_.error_code == kSignalOccupied ? c : -1);
  });
}

/// The cell a refused slowdown found taken, by the code it was refused with.
std::int64_t taken_slowdown_cell(const ScenarioModel& m, const SlowdownValues& s) {
  // Follows the cells memo_rallentamento checks, picked by the refusal code. For the approach it
  // returns the first taken track cell among the four going down from the approach cell, or -1
  // when none is taken.
  const std::int64_t approach = cell_at(std::int64_t{s.x} - kWarningDistance);
  switch (m.error_code) {
    case kSlowdownWarningOccupied: return cell_after(std::int64_t{s.x} - kWarningDistance);
    case kSlowdownStartOccupied: return cell_after(s.x);
    case kSlowdownEndOccupied: return cell_after(std::int64_t{s.x} + s.l);
    case kSlowdownApproachOccupied:
      for (std::int64_t c = approach; c > approach - 4; --c) {
        if (m.in_track(c) && !is_free(m.cell(c))) return c;
      }
      return -1;
    default: return -1;
  }
}

Flow TrainParser::slowdown() {
  SlowdownValues s;
  for (std::int32_t* v : {&s.x, &s.v, &s.l, &s.f_tt, &s.f_ta, &s.d_v}) *v = in_.read_int32();
  if (outside(s.x)) return beyond_track(s.x, "slowdown");
  if (cell_after(s.x) < 0) return before_track(s.x, "slowdown");
  if (warning()) warn(check_slowdown(s));
  // Approach cells, warning, start and end, whatever the sign of the length.
  const std::int64_t approach = cell_at(std::int64_t{s.x} - kWarningDistance) - 3;
  const std::int64_t start = cell_after(s.x);
  const std::int64_t end = cell_after(std::int64_t{s.x} + s.l);
  const int earlier_code = m_.error_code;
  const FaultSource earlier = earlier_code > 0 ? m_.fault_source : FaultSource{};
  return watching(std::min({approach, start, end}), std::max(start, end), [&] {
    memo_rallentamento(m_, s);
    const Flow flow = placed(s.x, earlier_code, earlier, taken_slowdown_cell(m_, s));
    // For an end fault, the position is also pointed at value 3, the length, unless the fault only
    // repeats an earlier one.
    if (flow == Flow::kStop && (m_.error_code == kSlowdownEndOccupied || m_.error_code == kSlowdownEndOutsideTrack) &&
        m_.fault_source.element.role != FaultElement::Role::kRepeated) {
      place(m_.fault_source, {3});
    }
    return flow;
  });
}

Flow TrainParser::abbattimento() {
  const std::int32_t p = in_.read_int32();
  const std::int32_t w = in_.read_int32();
  const std::int64_t c = cell_at(p);
  if (outside(p)) return beyond_track(p, "abbattimento point");
  if (c < 0) return before_track(p, "abbattimento point");
  TrackCell& cell = m_.cell(c);
  // An occupied cell stops the whole description and records the cell.
  if (!is_free(cell)) {
    stop_at(kAbbattimentoOccupied, p);
    m_.fault_source.cell = c;
    return Flow::kStop;
  }
  if (warning()) warn(check_abbattimento_value(w));
  // A value above 0 makes a valued point holding the low 16 bits of w. Zero or a negative value
  // gives the type with no value.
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
  // The position is stored in the entry before it is checked, so a station that stops still shows
  // it.
  credit_entry(station_, source_here());
  const std::int32_t p = in_.read_int32();
  e.*f::position = p;
  if (outside(p, kStationMargin)) return beyond_track(p, "station", kStationMargin);
  if (p % kCellLength != 0) return stop_at(kStationPositionNotMultiple, p);
  const std::uint8_t kind = in_.read_uint8();
  e.*f::kind = kind;
  const std::int32_t n = in_.read_int32();
  // The length must be a multiple of kStationLengthStep, and a fault here is blamed on value 3.
  if (n % kStationLengthStep != 0) return stop_at(kStationLengthNotMultiple, p, {3});
  read_station_values(e);
  if (warning()) warn(check_text(e.*f::name, kStationName));
  station_area(e, p, kind, n);
  // These clear value6 only after station_area has used it, so the first station's area end may
  // still be lengthened by one cell.
  if (n < kShortStation) e.*f::value5 = 0;
  if (station_ == kFirstStationEntry) e.*f::value5 = e.*f::value6 = 0;
  return station_track(e, p, kind);
}

/// Values 4 to 17 of a station line, each in the width of its field.
void TrainParser::read_station_values(HeaderEntry& e) {
  // Read in the order of the line's fields, each in its own width, so the order of these reads
  // must not change.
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
  // During the time conversion, a fault is blamed on values 14 to 16. Afterwards the blame goes
  // back to values 1 to 3.
  blame_ = Fields{kStationHours, kStationHours + 2};
  // 1:02:03 gives (1 * 60 + 2) * 60 + 3 = 3723 seconds.
  e.*station_field::time = fit32((hours * 60 + minutes) * 60 + seconds, "station time");
  e.*station_field::name = in_.read_stored_text();
  if (warning()) warn(check_time(hours, minutes, seconds, kStationHours, kWarnStationTime));
  blame_ = Fields{1, 3};
}

/// The station's area around position p, by kind.
void TrainParser::station_area(HeaderEntry& e, std::int64_t p, std::uint8_t kind, std::int64_t n) {
  namespace f = station_field;
  // Kinds 5 and 6 end kShortStationAreaAfter past p, and kinds 7 and 8 reach n on both sides.
  // Every other kind is centred on p: p 1000 and n 400 give 800 to 1200, and the end gets one more
  // cell length when value6 is nonzero.
  if (kind == 5 || kind == 6) {
    e.*f::area_start = fit32(p - n, "station area start");
    e.*f::area_end = fit32(p + kShortStationAreaAfter, "station area end");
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

/// A station cell is written whatever the cell held: say what it replaces.
void TrainParser::warn_replaced(std::int64_t c) {
  const TrackCell& cell = m_.cell(c);
  // No warning is given for a free cell or when warnings are off. The source line is named only
  // when provenance knows who wrote the cell.
  if (!warning() || is_free(cell)) return;
  std::vector<WarningNote> notes;
  std::string by;
  if (provenance_ != nullptr) {
    const SourceLine source = provenance_->of(c, CellPart::kObject);
    if (source) {
      by = ", " + source_name(source);
      notes.push_back({file_of(source), source.line, occupant_name(m_, cell) + " replaced"});
    }
  }
  warn(kWarnStationOverwrites, {1, 3},
       "the station cell " + std::to_string(c) + " replaces " + occupant_name(m_, cell) + by, std::move(notes));
}

/// Station marks and station cell, then the rules between stations.
Flow TrainParser::station_track(HeaderEntry& e, std::int64_t p, std::uint8_t kind) {
  // The station cell is the cell before the one holding the area end, kept as a double and rounded
  // by r wherever it is used.
  const double end_cell = e.*station_field::area_end / static_cast<double>(kCellLength) - 1.0;
  // Kinds at or above kFirstHeaderOnlyKind live only in the header: they get no marks and no cell,
  // but they still face the spacing and table checks.
  const bool on_track = kind < kFirstHeaderOnlyKind;
  if (on_track && r(end_cell) > m_.track_upper) {
    stop_at(kStationBeyondTrack, p, {1, 3});
    m_.fault_source.detail = "its area ends at " + std::to_string(e.*station_field::area_end) + " m, cell " +
                             std::to_string(r(end_cell)) + ", past the last cell " + std::to_string(m_.track_upper);
    return Flow::kStop;
  }
  if (on_track && kind != 5 && kind != 6) {
    // The four cells before the station cell get marks 81 to 84, with kStationMarkCode in the
    // tens. Cells at or below 1 are skipped.
    for (int i = 1; i <= 4; ++i) {
      const double y = end_cell - i;
      if (y <= 1) continue;
      m_.cell(r(y)).approach_mark = static_cast<std::uint8_t>(kStationMarkCode * 10 + i);
      credit(r(y), CellPart::kMark, source_here());
    }
  }
  if (on_track) {
    // A station cell at or below cell 1 is refused.
    if (end_cell <= 1) {
      stop(kStationCellTooLow, {1, 3});
      m_.fault_source.detail = "its area ends at " + std::to_string(e.*station_field::area_end) + " m";
      return Flow::kStop;
    }
    warn_replaced(r(end_cell));
    TrackCell& cell = m_.cell(r(end_cell));
    cell.type = kStationCell;
    cell.word1 = static_cast<std::int16_t>(station_);
    credit(r(end_cell), CellPart::kObject, source_here());
  }
  const std::int64_t start = e.*station_field::area_start;
  // The area must begin at least kStationGap past the end of the previous station's area.
  if (station_ > kFirstStationEntry && start - kStationGap < m_.header[station_ - 1].*station_field::area_end) {
    stop_at(kStationsTooClose, p);
    m_.fault_source.detail = "its area begins at " + std::to_string(start) + " m, the previous area ends at " +
                             std::to_string(m_.header[station_ - 1].*station_field::area_end) + " m";
    return Flow::kStop;
  }
  // station_ moves on only after every check has passed. The table is full when the next entry
  // would reach the board entries.
  if (++station_ >= board_slot_) {
    stop(kStationTableFull, {0});
    m_.fault_source.detail = "with " + std::to_string(kFirstBoardEntry - board_slot_) +
                             " indication boards on the line, at most " + std::to_string(board_slot_ - 2) +
                             " stations fit";
    return Flow::kStop;
  }
  return Flow::kNext;
}

/// Both profiles reach cell U - 3; then the progressives are checked.
void TrainParser::after_loop() {
  close_and_delete();
  // last is exclusive, so both profiles are written up to cell U - 3. Each do-while writes at
  // least one cell, even when its fill has already passed last.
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
      FaultSource source{FaultSource::File::kLine, 0, {}};
      // The lines whose values are kept out of order; the first one is named.
      for (const auto& uneven : handover_.uneven_progressives) {
        if (uneven && (source.element.first_line == 0 || uneven->line < source.element.first_line)) {
          source.element = uneven->element;
          source.element.role = FaultElement::Role::kWrongValues;
        }
      }
      record_fault(m_, kProgressiveNotMultiple, std::move(source));
    }
  }
}

}  // namespace

void parse_train_description(ScenarioModel& model, Folder& folder, const LineHandover& handover, BuildRecord record) {
  const std::string name = model.identity.train_description_file();
  std::optional<std::string> bytes = folder.read(name);
  if (!bytes) throw ReadFailure("no train description file '" + name + "'", 0);
  TrainParser parser(model, folder, handover, std::move(*bytes), record);
  parser.run();
}

}  // namespace sb
