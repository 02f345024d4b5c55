// The train half of `memorizza_dati`: make-up, clock, profiles, stations,
// signals, slowdowns and abbattimento points.

#include <optional>

#include "compiler/description_parser.h"
#include "compiler/placements.h"
#include "model/rounding.h"
#include "model/stored_value.h"
#include "model/error_catalogue.h"
#include "compiler/field_reader.h"

namespace sb {
namespace {

class TrainParser {
 public:
  TrainParser(ScenarioModel& model, Folder& folder, const LineHandover& handover, std::string bytes)
      : m_(model), folder_(folder), board_slot_(handover.board_slot), bytes_(std::move(bytes)), in_(bytes_) {}

  void run();

 private:
  enum class Flow { kNext, kLeave, kStop };

  void find_start();
  std::optional<std::string> next_token();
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

  bool outside(std::int64_t p, std::int64_t margin = 100) const {
    return p + margin > std::int64_t{50} * m_.track_upper;
  }
  Flow beyond_track(std::int64_t p) {
    record_fault_at(m_, kBeyondTrack, p, here());
    return Flow::kLeave;
  }
  Flow stop(int code) {
    folder_.remove(m_.identity.train_description_file());
    record_fault(m_, code, here());
    return Flow::kStop;
  }
  Flow stop_at(int code, std::int64_t position) {
    stop(code);
    m_.error_position = static_cast<std::int32_t>(position);
    return Flow::kStop;
  }
  FaultSource here() const { return {FaultSource::File::kTrain, token_line_, {}}; }

  ScenarioModel& m_;
  Folder& folder_;
  const std::int32_t board_slot_;
  std::string bytes_;
  FieldReader in_;
  int token_line_ = 0;
  std::int32_t station_ = 1;  ///< j: header entry of the next station
  std::int64_t speed_fill_ = 0;
  std::int64_t adhesion_fill_ = 0;
  std::int32_t speed_ = 0;  ///< speed in force, km/h
  std::int32_t adhesion_ = 0;
};

void TrainParser::run() {
  try {
    find_start();
    while (auto token = next_token()) {
      Flow flow = keyword(*token);
      if (flow == Flow::kStop) return;
      if (flow == Flow::kLeave) break;
    }
    after_loop();
  } catch (const ReadFailure& failure) {
    // A value that did not fit its field: name the keyword line it came from.
    if (failure.line() == 0) throw ReadFailure(failure.what(), token_line_);
    throw;
  }
}

void TrainParser::find_start() {
  while (!in_.at_end()) {
    if (contains(lower_cp1252(in_.read_text()), "[generale]")) break;
  }
}

/// The next token, passing over up to two comment tokens; nothing at the end.
std::optional<std::string> TrainParser::next_token() {
  if (in_.at_end()) return std::nullopt;
  std::string token = in_.read_text();
  token_line_ = in_.field_line();
  if (in_.at_end()) return std::nullopt;
  for (int i = 0; i < 2 && contains(token, "-"); ++i) {
    token = in_.read_text();
    token_line_ = in_.field_line();
    if (in_.at_end()) return std::nullopt;
  }
  return token;
}

/// Every matching test acts, in this order, until one ends the loop.
TrainParser::Flow TrainParser::keyword(const std::string& token) {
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
  m_.cell(index).speed_limit = fit8(r(speed_ / 5.0), "speed / 5");
}

void TrainParser::write_adhesion(std::int64_t index) {
  if (!m_.in_track(index)) throw ReadFailure("adhesion fill beyond the end of the track", token_line_);
  m_.cell(index).adhesion = low8(adhesion_);
}

TrainParser::Flow TrainParser::speed_point() {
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
  return Flow::kNext;
}

TrainParser::Flow TrainParser::adhesion_point() {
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
  return Flow::kNext;
}

TrainParser::Flow TrainParser::signal() {
  std::int32_t v[11];
  for (auto& value : v) value = in_.read_int32();
  const std::int32_t posizione = v[0];
  if (outside(posizione) || cell_after(posizione) < 0) return beyond_track(posizione);
  memo_segnale(m_, posizione, v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]);
  // An earlier code, even one left by the line half, also stops here.
  if (m_.error_code > 0) return stop_at(m_.error_code, posizione);
  return Flow::kNext;
}

TrainParser::Flow TrainParser::slowdown() {
  std::int32_t v[6];
  for (auto& value : v) value = in_.read_int32();
  const std::int32_t x = v[0];
  if (outside(x) || cell_after(x) < 0) return beyond_track(x);
  memo_rallentamento(m_, x, v[1], v[2], v[3], v[4], v[5]);
  if (m_.error_code > 0) return stop_at(m_.error_code, x);
  return Flow::kNext;
}

TrainParser::Flow TrainParser::abbattimento() {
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
  return Flow::kNext;
}

TrainParser::Flow TrainParser::station() {
  HeaderEntry& e = m_.header[static_cast<std::size_t>(station_)];
  const std::int32_t p = in_.read_int32();
  e.number3 = p;
  if (outside(p, 800)) return beyond_track(p);
  if (p % 50 != 0) return stop_at(kStationPositionNotMultiple, p);
  const std::uint8_t kind = in_.read_uint8();
  e.byte1 = kind;
  const std::int32_t n = in_.read_int32();
  if (n % 100 != 0) return stop_at(kStationLengthNotMultiple, p);
  read_station_values(e);
  station_area(e, p, kind, n);
  if (n < 600) e.byte6 = 0;
  if (station_ == 1) e.byte6 = e.byte5 = 0;
  return station_track(e, p, kind);
}

/// Values 4 to 17 of a station line, each in the width of its field.
void TrainParser::read_station_values(HeaderEntry& e) {
  e.byte2 = in_.read_uint8();
  e.byte6 = in_.read_uint8();
  e.byte5 = in_.read_uint8();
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
  e.number4 = fit32((hours * 60 + minutes) * 60 + seconds, "station time");
  e.text = in_.read_text();
}

/// The station's area (numbers 1 and 2) around position p, by kind.
void TrainParser::station_area(HeaderEntry& e, std::int64_t p, std::uint8_t kind, std::int64_t n) {
  if (kind == 5 || kind == 6) {
    e.number1 = fit32(p - n, "station area start");
    e.number2 = fit32(p + 150, "station area end");
    e.byte5 = 0;
  } else if (kind == 7 || kind == 8) {
    e.number1 = fit32(p - n, "station area start");
    e.number2 = fit32(p + n, "station area end");
    e.byte5 = 0;
  } else {
    e.number1 = fit32(r(static_cast<double>(p) - static_cast<double>(n) / 2.0), "station area start");
    e.number2 = fit32(r(static_cast<double>(p) + static_cast<double>(n) / 2.0) + (e.byte5 != 0 ? 50 : 0),
                      "station area end");
  }
}

/// Station marks and station cell, then the rules between stations.
TrainParser::Flow TrainParser::station_track(HeaderEntry& e, std::int64_t p, std::uint8_t kind) {
  const double end_cell = e.number2 / 50.0 - 1.0;
  if (kind < 25 && r(end_cell) > m_.track_upper) return stop_at(kStationBeyondTrack, p);
  if (kind < 25 && kind != 5 && kind != 6) {
    for (int i = 1; i <= 4; ++i) {
      const double y = end_cell - i;
      if (y > 1) m_.cell(r(y)).approach_mark = static_cast<std::uint8_t>(80 + i);
    }
  }
  if (kind < 25) {
    if (end_cell <= 1) return stop(kStationCellTooLow);
    TrackCell& cell = m_.cell(r(end_cell));
    cell.type = kStationCell;
    cell.word1 = static_cast<std::int16_t>(station_);
  }
  if (station_ > 1 && std::int64_t{e.number1} - 350 < m_.header[station_ - 1].number2) {
    return stop_at(kStationsTooClose, p);
  }
  if (++station_ >= board_slot_) return stop(kStationTableFull);
  return Flow::kNext;
}

/// Both profiles reach cell U - 3; then the progressives are checked.
void TrainParser::after_loop() {
  folder_.remove(m_.identity.train_description_file());
  const std::int64_t last = std::int64_t{m_.track_upper} - 2;
  do {
    write_speed(speed_fill_++);
  } while (speed_fill_ < last);
  do {
    write_adhesion(adhesion_fill_++);
  } while (adhesion_fill_ < last);
  for (int entry : {kProgressiveThree, kProgressiveTwo, kProgressiveOne}) {
    const HeaderEntry& e = m_.header[entry];
    if (e.number1 % 50 != 0 || e.number2 % 50 != 0) {
      record_fault(m_, kProgressiveNotMultiple, {FaultSource::File::kLine, 0, {}});
    }
  }
}

}  // namespace

void parse_train_description(ScenarioModel& model, Folder& folder, const LineHandover& handover) {
  const std::string name = model.identity.train_description_file();
  std::optional<std::string> bytes = folder.read(name);
  if (!bytes) throw ReadFailure("no train description file '" + name + "'", 0);
  TrainParser parser(model, folder, handover, std::move(*bytes));
  parser.run();
}

}  // namespace sb
