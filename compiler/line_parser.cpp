// The line half of `memorizza_dati`: general section, body, after the body.

#include <algorithm>
#include <optional>

#include "compiler/description_parser.h"
#include "compiler/placements.h"
#include "compiler/route_plan.h"
#include "model/error_catalogue.h"
#include "model/recorded_fault.h"
#include "model/stored_value.h"

namespace sb {
namespace {

/// Comment tokens passed over in a row inside the general section.
constexpr int kGeneralSectionComments = 10;

class LineParser : DescriptionParser {
 public:
  LineParser(ScenarioModel& model, Folder& folder, LineHandover& handover, std::string bytes,
             Provenance* provenance)
      : DescriptionParser(model, folder, FaultSource::File::kLine, model.identity.line_description_file(),
                          std::move(bytes), provenance),
        handover_(handover) {}

  bool run();

 private:
  bool parse();
  bool find_general_section();
  bool general_section();
  bool general_keyword(const std::string& token);
  bool line_length();
  bool repetition(const std::string& token);
  void read_triple(HeaderEntry& e);
  void between_sections();
  bool body();
  Flow body_keyword(const std::string& token);
  Flow gradient();
  Flow curve(const std::string& token);
  Flow mountain();
  Flow speed_board();
  Flow indication_board();
  void after_body();
  void write_gradient(std::int64_t index);

  LineHandover& handover_;
  std::int64_t gradient_fill_ = 0;
  std::int32_t current_gradient_ = 0;
  SourceLine gradient_source_;  ///< the line of the gradient in force
  std::int64_t grid_metre_ = 2;
};

bool LineParser::run() {
  return naming_lines([this] { return parse(); });
}

bool LineParser::parse() {
  if (!find_general_section() || !general_section()) return false;
  between_sections();
  if (!body()) return false;
  after_body();
  return true;
}

bool LineParser::find_general_section() {
  for (;;) {
    std::string token = read_token();
    if (in_.at_end()) {
      close_and_delete();
      record_fault(m_, kNoGeneralSection, here());
      return false;
    }
    if (contains(lower_cp1252(token), "[generale]")) return true;
  }
}

bool LineParser::general_section() {
  for (;;) {
    if (in_.at_end()) return true;
    std::string token = read_token();
    if (in_.at_end()) return true;
    for (int i = 0; i < kGeneralSectionComments; ++i) {
      if (contains(token, "-")) token = read_token();
    }
    if (!setting([&] { return general_keyword(token); })) return false;
    const auto first = token.find_first_not_of(" \t");
    const bool comment = first != std::string::npos && token[first] == '-';
    if (!comment && contains(token, "[") && contains(token, "]")) return true;
  }
}

/// Applies every general-section test to the token; false when the parse returns.
bool LineParser::general_keyword(const std::string& token) {
  const std::string lower = lower_cp1252(token);
  auto& h = m_.header;
  if (contains(lower, "percorso") && contains(lower, "lunghezza") && !line_length()) return false;
  if (contains(token, "tre") && contains(token, "progressiva")) read_triple(h[kProgressiveThree]);
  if (contains(token, "due") && contains(token, "progressiva")) read_triple(h[kProgressiveTwo]);
  if (contains(token, "uno") && contains(token, "progressiva")) read_triple(h[kProgressiveOne]);
  if (contains(token, "sfondo") && contains(token, "uno")) h[kLineEntry].number1 = in_.read_int32();
  if (contains(token, "sfondo") && contains(token, "due")) h[kLineEntry].number3 = in_.read_int32();
  if (contains(token, "sfondo") && contains(token, "tre")) h[kLineEntry].number2 = in_.read_int32();
  if (contains(token, "segnali") && contains(token, "ripetizione") && !repetition(lower)) return false;
  return true;
}

void LineParser::read_triple(HeaderEntry& e) {
  e.number1 = in_.read_int32();
  e.number2 = in_.read_int32();
  e.number3 = in_.read_int32();
}

/// The length line creates the track and, with the compile flag, the grid.
bool LineParser::line_length() {
  const std::int32_t length = in_.read_int32();
  m_.header[kTrainEntry].number2 = length;
  if (length > kMaxLineLength || length < 0) {
    close_and_delete();
    record_fault(m_, kLineTooLong, here());
    return false;
  }
  m_.route_length = length + kTrackExtension;
  m_.track_upper = track_upper_for(m_.route_length);
  m_.track.assign(static_cast<std::size_t>(m_.track_upper) + 1, TrackCell{});
  m_.grid = Grid{};
  if (m_.compile_flag != 0) {
    m_.grid.x.assign(static_cast<std::size_t>(m_.route_length) + 1, GridValue{});
    m_.grid.y.assign(static_cast<std::size_t>(m_.route_length) + 1, GridValue{});
  }
  return true;
}

bool LineParser::repetition(const std::string& lower_token) {
  HeaderEntry& e = m_.header[kRepetitionEntry];
  e.number1 = in_.read_int32();
  e.number2 = in_.read_int32();
  int code = 0;
  if (e.number1 % kCellLength != 0)
    code = kRepetitionStartNotMultiple;
  else if (e.number2 % kCellLength != 0)
    code = kRepetitionEndNotMultiple;
  else if (contains(lower_token, "4"))
    e.number3 = 4;
  else if (contains(lower_token, "9"))
    e.number3 = 9;
  else
    code = kRepetitionWithoutCodes;
  if (code != 0) {
    close_and_delete();
    record_fault(m_, code, here());
    return false;
  }
  if (e.number2 == 0) e.number3 = 0;
  return true;
}

void LineParser::between_sections() {
  progressive_ordina(m_);
  m_.mountain_count = 0;
  handover_.board_slot = kFirstBoardEntry;
  gradient_fill_ = 0;
  grid_metre_ = 2;
  if (m_.compile_flag != 0) {
    if (m_.grid.points() < 2) throw ReadFailure("no line length in the general section", token_line_);
    start_route_plan(m_.grid);
  }
}

bool LineParser::body() {
  while (auto token = next_token()) {
    Flow flow = body_keyword(*token);
    if (flow == Flow::kStop) return false;
    if (flow == Flow::kLeave) break;
  }
  return true;
}

/// Every test that matches acts, in this order, until one ends the loop.
Flow LineParser::body_keyword(const std::string& token) {
  const std::string t = lower_cp1252(token);
  Flow flow = Flow::kNext;
  if (contains(t, "pendenza")) flow = gradient();
  if (flow == Flow::kNext && contains(t, "curva") && m_.compile_flag != 0) flow = curve(t);
  if (flow == Flow::kNext && contains(t, "montagna")) flow = mountain();
  if (flow == Flow::kNext && contains(t, "indicatori_v")) flow = speed_board();
  if (flow == Flow::kNext && contains(t, "indicat") && contains(t, "cartello")) flow = indication_board();
  return flow;
}

void LineParser::write_gradient(std::int64_t index) {
  if (!m_.in_track(index)) throw ReadFailure("gradient fill beyond the end of the track", token_line_);
  m_.cell(index).gradient = fit8(stored_gradient(current_gradient_), "gradient + 100");
  credit(index, CellPart::kGradient, gradient_source_);
}

Flow LineParser::gradient() {
  const std::int32_t p = in_.read_int32();
  const std::int32_t g = in_.read_int32();
  if (outside(p)) return beyond_track(p);
  const std::int64_t n = cell_at(p);
  if (n > 0) {
    do {
      write_gradient(gradient_fill_++);
    } while (gradient_fill_ < n);
  }
  current_gradient_ = g;
  gradient_source_ = source_here();
  return Flow::kNext;
}

Flow LineParser::curve(const std::string& lower_token) {
  const std::int32_t s = in_.read_int32();
  const std::int32_t l = in_.read_int32();
  if (outside(s)) return beyond_track(s);
  const auto digit = lower_token.find_first_of("123456");
  if (digit == std::string::npos) return stop(kCurveWithoutClass);
  // The first class digit in the order 1 to 6, not the first in the token.
  double k = 0.0;
  for (char d : std::string_view("123456")) {
    if (contains(lower_token, std::string(1, d))) {
      k = curve_class_curvature(d);
      break;
    }
  }
  if (contains(lower_token, "s")) k = -k;
  if (std::int64_t{s} + l > m_.route_length) return stop_at(kCurveBeyondRoute, s);
  const std::int64_t first = std::max<std::int64_t>(grid_metre_, std::int64_t{s} + 1);
  const bool drawn = draw_curve(m_.grid, grid_metre_, s, l, k);
  if (provenance_ != nullptr && grid_metre_ > first) provenance_->curves.push_back({first, grid_metre_ - 1, source_here()});
  if (!drawn) return stop(kCurveWithoutClass);
  return Flow::kNext;
}

Flow LineParser::mountain() {
  std::int32_t start = in_.read_int32();
  std::int32_t end = in_.read_int32();
  std::int32_t kind = in_.read_int32();
  if (outside(start) || cell_at(start) < 0) return beyond_track(start);
  if (m_.mountain_count >= kMountainCapacity || r(end / static_cast<double>(kCellLength) - 1.0) > m_.track_upper) {
    return stop_at(kMountainOutOfBounds, start);
  }
  const std::int64_t first = cell_at(start);
  const std::int64_t last = r(end / static_cast<double>(kCellLength) - 1.0);
  return watching(first, last, [&] {
    memo_montagna(m_, start, end, kind);
    return Flow::kNext;
  });
}

Flow LineParser::speed_board() {
  const std::int32_t p = in_.read_int32();
  SpeedBoardValues board{.posizione = p};
  for (std::int32_t* v :
       {&board.vas, &board.vbs, &board.vcs, &board.strisces, &board.vad, &board.vbd, &board.vcd, &board.strisced}) {
    *v = in_.read_int32();
  }
  if (outside(p) || cell_after(p) < 0) return beyond_track(p);
  const std::int64_t c = cell_after(p);
  return watching(c, c, [&] {
    memo_indicatori_v_max(m_, board);
    return m_.error_code > 0 ? stop_at(m_.error_code, p) : Flow::kNext;
  });
}

Flow LineParser::indication_board() {
  const std::int32_t p = in_.read_int32();
  std::string text = in_.read_stored_text();
  if (outside(p) || cell_after(p) < 0) return beyond_track(p);
  TrackCell& cell = m_.cell(cell_after(p));
  if (!is_free(cell)) return stop_at(kIndicationBoardOccupied, p);
  if (handover_.board_slot < 0) return stop_at(kTooManyBoards, p);
  cell.type = kIndicationBoard;
  cell.word1 = static_cast<std::int16_t>(handover_.board_slot);
  m_.header[static_cast<std::size_t>(handover_.board_slot)].text = std::move(text);
  credit(cell_after(p), CellPart::kObject, source_here());
  credit_entry(handover_.board_slot, source_here());
  --handover_.board_slot;
  return Flow::kNext;
}

/// The last gradient fills the track up to cell U - 3; then the plan is finished.
void LineParser::after_body() {
  close_and_delete();
  require_track();
  do {
    write_gradient(gradient_fill_++);
  } while (gradient_fill_ < std::int64_t{m_.track_upper} - 2);
  if (m_.compile_flag != 0) finish_route_plan(m_.grid, grid_metre_, m_.route_length);
}

}  // namespace

bool parse_line_description(ScenarioModel& model, Folder& folder, LineHandover& handover, Provenance* provenance) {
  model.header[kLineEntry].text = model.identity.line_name;
  model.header[kRepetitionEntry].text = model.identity.train_number;
  const std::string name = model.identity.line_description_file();
  std::optional<std::string> bytes = folder.read(name);
  if (!bytes) {
    record_fault(model, kNoLineDescription, {});
    return false;
  }
  LineParser parser(model, folder, handover, std::move(*bytes), provenance);
  return parser.run();
}

}  // namespace sb
