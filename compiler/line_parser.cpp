// The line half of `memorizza_dati`: general section, body, after the body.

#include <algorithm>
#include <optional>

#include "compiler/description_parser.h"
#include "compiler/placements.h"
#include "compiler/route_plan.h"
#include "compiler/value_checks.h"
#include "model/error_catalogue.h"
#include "model/recorded_fault.h"
#include "model/stored_value.h"

namespace sb {
namespace {

/// Comment tokens passed over in a row inside the general section.
constexpr int kGeneralSectionComments = 10;

/// The position of the last element of a kind, with its line, for the order warning.
struct LastPosition {
  // Metres as the line gave them; for curves and mountain spans, the end reached rather than the
  // start.
  std::int64_t position = 0;
  int line = 0;  ///< 0: none yet
};

// The shared base is inherited privately; only run is reachable from outside, and
// parse_line_description builds one parser per call.
class LineParser : DescriptionParser {
 public:
  // The name comes from the model's identity, the same name parse_line_description read the bytes
  // under, so a stop deletes that file.
  LineParser(ScenarioModel& model, Folder& folder, LineHandover& handover, std::string bytes, BuildRecord record)
      : DescriptionParser(model, folder, FaultSource::File::kLine, model.identity.line_description_file(),
                          std::move(bytes), record),
        handover_(handover),
        points_(record.route_plan_points) {}

  bool run();

 private:
  bool parse();
  bool find_general_section();
  bool general_section();
  bool general_keyword(const std::string& token);
  bool line_length();
  bool repetition(const std::string& token);
  void read_triple(HeaderEntry& e, int which);
  void background(std::int32_t& field, std::string_view which);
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
  void in_order(LastPosition& last, std::int64_t position, std::string_view what);

  // Shared with the train half: the board slot and the uneven progressives pass on through it.
  LineHandover& handover_;
  const bool points_;  ///< the route plan's points are drawn
  // The next cell to take a gradient; every cell before it has been written.
  std::int64_t gradient_fill_ = 0;
  // The gradient in force, 0 before the first gradient line.
  std::int32_t current_gradient_ = 0;
  SourceLine gradient_source_;     ///< the line of the gradient in force
  FaultElement gradient_element_;  ///< the same, as a fault names it
  FieldSpan gradient_value_;       ///< where its gradient value lies
  // The next metre of the route plan; reset to 2 between the sections and advanced by each curve.
  std::int64_t grid_metre_ = 2;
  LastPosition last_gradient_, last_curve_end_, last_mountain_end_;
};

// Every ReadFailure thrown while parsing gets its line and element from naming_lines before it
// leaves.
bool LineParser::run() {
  return naming_lines([this] { return parse(); });
}

// The body needs the track made by the general section's length line. A false from any stage skips
// the rest, after_body included.
bool LineParser::parse() {
  if (!find_general_section() || !general_section()) return false;
  between_sections();
  if (!body()) return false;
  after_body();
  return true;
}

// Passes over fields until one holds "[generale]" in any case. When the file ends right after a
// field, even that one, the section counts as missing: the description is deleted and
// kNoGeneralSection recorded at that field's line.
bool LineParser::find_general_section() {
  for (;;) {
    std::string token = read_token();
    if (in_.at_end()) {
      close_and_delete();
      FaultSource none{FaultSource::File::kLine, token_line_, {}};
      record_fault(m_, kNoGeneralSection, none);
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
    // Up to ten comment fields in a row, each holding a "-", are passed over before a token acts;
    // comment_line_ keeps the line of the last.
    comment_line_ = 0;
    for (int i = 0; i < kGeneralSectionComments; ++i) {
      if (contains(token, "-")) {
        comment_line_ = token_line_;
        token = read_token();
      }
    }
    // The token acts before the section-end test, so the next section's header is itself run
    // through general_keyword.
    if (!setting([&] { return general_keyword(token); })) return false;
    const auto first = token.find_first_not_of(" \t");
    const bool comment = first != std::string::npos && token[first] == '-';
    // A token that does not begin with "-" and holds both brackets ends the general section.
    if (!comment && contains(token, "[") && contains(token, "]")) return true;
  }
}

/// Applies every general-section test to the token; false when the parse returns.
bool LineParser::general_keyword(const std::string& token) {
  const std::string lower = lower_cp1252(token);
  auto& h = m_.header;
  // Only the length test ignores case; the others match the token as written, and the hint says so
  // when a lowered form would have matched.
  const bool length = contains(lower, "percorso") && contains(lower, "lunghezza");
  const bool progressive = contains(token, "progressiva");
  const bool background_line = contains(token, "sfondo");
  const bool repetition_line = contains(token, "segnali") && contains(token, "ripetizione");
  const bool numbered = contains(token, "uno") || contains(token, "due") || contains(token, "tre");
  const bool acted = length || ((progressive || background_line) && numbered) || repetition_line;
  std::string_view hint;
  if (!acted && (contains(lower, "progressiva") || contains(lower, "sfondo") || contains(lower, "ripetizione"))) {
    hint = "; the keywords of the general section other than the length are written in lower case";
  } else if (!acted && (contains(lower, "pendenza") || contains(lower, "curva") || contains(lower, "montagna") ||
                        contains(lower, "indicat"))) {
    hint = "; it is a keyword of the body, which begins after the general section";
  }
  keyword_read(acted, hint);
  if (length && !line_length()) return false;
  // Each number word present acts, in the order tre, due, uno: "progressiva uno tre" reads two
  // triples, tre's first.
  if (contains(token, "tre") && progressive) read_triple(h[kProgressiveThree], 0);
  if (contains(token, "due") && progressive) read_triple(h[kProgressiveTwo], 1);
  if (contains(token, "uno") && progressive) read_triple(h[kProgressiveOne], 2);
  // The background values go uno to number1, due to number3 and tre to number2 of the line entry.
  if (background_line && contains(token, "uno")) background(h[kLineEntry].number1, "sfondo uno");
  if (background_line && contains(token, "due")) background(h[kLineEntry].number3, "sfondo due");
  if (background_line && contains(token, "tre")) background(h[kLineEntry].number2, "sfondo tre");
  if (repetition_line && !repetition(lower)) return false;
  return true;
}

// `which` indexes both kNames and uneven_progressives: 0 tre, 1 due, 2 uno.
void LineParser::read_triple(HeaderEntry& e, int which) {
  static constexpr std::string_view kNames[] = {"progressiva chilometrica tre", "progressiva chilometrica due",
                                                "progressiva chilometrica uno"};
  e.number1 = in_.read_int32();
  e.number2 = in_.read_int32();
  e.number3 = in_.read_int32();
  setting_line(kNames[which]);
  auto& uneven = handover_.uneven_progressives[static_cast<std::size_t>(which)];
  // A later line of the same progressive replaces the earlier one, so the earlier unevenness is
  // dropped first.
  uneven.reset();
  if (e.number1 % kCellLength != 0 || e.number2 % kCellLength != 0) {
    // The values blamed: both uneven gives {1, 2}, only the first {1, 1}, only the second {2, 1},
    // which Fields reads as value 2 alone.
    uneven = here({e.number1 % kCellLength != 0 ? 1 : 2, e.number2 % kCellLength != 0 ? 2 : 1});
  }
}

void LineParser::background(std::int32_t& field, std::string_view which) {
  field = in_.read_int32();
  setting_line(which);
}

/// The length line creates the track and, with the compile flag, the grid.
bool LineParser::line_length() {
  const std::int32_t length = in_.read_int32();
  // The length is stored before the range test, so a refused length is still recorded.
  m_.header[kTrainEntry].number2 = length;
  setting_line("lunghezza percorso");
  // Accepted lengths run from 0 to kMaxLineLength; outside that the parse stops with kLineTooLong
  // on value 1, with the length as detail.
  if (length > kMaxLineLength || length < 0) {
    stop(kLineTooLong, {1});
    m_.fault_source.detail = "the length is " + std::to_string(length) + " m";
    return false;
  }
  // The track covers the route plus kTrackExtension metres, in cells 0 to track_upper.
  m_.route_length = length + kTrackExtension;
  m_.track_upper = track_upper_for(m_.route_length);
  m_.track.assign(static_cast<std::size_t>(m_.track_upper) + 1, TrackCell{});
  if (provenance_ != nullptr) {
    // Cells are filled as lines set them (a cell never set was made by
    // nothing): the largest track's megabyte is not written twice.
    provenance_->cells.clear();
    provenance_->cells.reserve(m_.track.size());
  }
  // The grid is emptied on every length line and filled only with the compile flag set and the
  // points asked for, one point per metre from 0 to route_length.
  m_.grid = Grid{};
  if (m_.compile_flag != 0 && points_) {
    // Every point starts empty; the plan is drawn in order into room that
    // the system supplies only as it is written.
    const auto points = static_cast<std::size_t>(m_.route_length) + 1;
    for (GridHalf* half : {&m_.grid.x, &m_.grid.y}) {
      half->assign(points, GridValue{});
      half->reserve(points);
    }
  }
  return true;
}

bool LineParser::repetition(const std::string& lower_token) {
  HeaderEntry& e = m_.header[kRepetitionEntry];
  e.number1 = in_.read_int32();
  e.number2 = in_.read_int32();
  setting_line("ripetizione segnali");
  // Start and end must be multiples of the cell length; stop ends the parse, and its Flow compared
  // with kNext becomes the false that returns.
  if (e.number1 % kCellLength != 0) return stop(kRepetitionStartNotMultiple, {1}) == Flow::kNext;
  if (e.number2 % kCellLength != 0) return stop(kRepetitionEndNotMultiple, {2}) == Flow::kNext;
  // "4" is tested first, so a token holding both digits gives 4; a token with neither stops with
  // kRepetitionWithoutCodes on the keyword.
  if (contains(lower_token, "4"))
    e.number3 = 4;
  else if (contains(lower_token, "9"))
    e.number3 = 9;
  else
    return stop(kRepetitionWithoutCodes, {0}) == Flow::kNext;
  // An end of 0 clears the code.
  if (e.number2 == 0) e.number3 = 0;
  return true;
}

// Resets the body's running state: boards start again at kFirstBoardEntry, gradients at cell 0 and
// the route plan at metre 2.
void LineParser::between_sections() {
  progressive_ordina(m_);
  m_.mountain_count = 0;
  handover_.board_slot = kFirstBoardEntry;
  gradient_fill_ = 0;
  grid_metre_ = 2;
  if (m_.compile_flag != 0) {
    // The length line makes the track and the grid together.
    if (!m_.has_track()) throw ReadFailure("no line length in the general section", token_line_).without_element();
    if (points_) start_route_plan(m_.grid);
  }
}

// next_token gives nothing at the end of the file. That end and kLeave both return true so that
// after_body runs; kStop returns false.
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
  // Every test sees the lowered token. A curve counts only with the compile flag set. A token with
  // "indicatori_v" also holds "indicat", so it acts as an indication board too when it holds
  // "cartello".
  const std::string t = lower_cp1252(token);
  const bool is_gradient = contains(t, "pendenza");
  const bool is_curve = contains(t, "curva") && m_.compile_flag != 0;
  const bool is_mountain = contains(t, "montagna");
  const bool is_speed_board = contains(t, "indicatori_v");
  const bool is_board = contains(t, "indicat") && contains(t, "cartello");
  keyword_read(is_gradient || is_curve || is_mountain || is_speed_board || is_board);
  // The matching tests run in this order, each only while the one before returned kNext.
  Flow flow = Flow::kNext;
  if (is_gradient) flow = gradient();
  if (flow == Flow::kNext && is_curve) flow = curve(t);
  if (flow == Flow::kNext && is_mountain) flow = mountain();
  if (flow == Flow::kNext && is_speed_board) flow = speed_board();
  if (flow == Flow::kNext && is_board) flow = indication_board();
  return flow;
}

void LineParser::in_order(LastPosition& last, std::int64_t position, std::string_view what) {
  // The comparison is with the end the last element of the kind reached (the point itself for
  // gradients), and the note names that element's line.
  if (last.line > 0 && position < last.position) {
    warn(kWarnOutOfOrder, {1},
         "this " + std::string(what) + " at " + std::to_string(position) + " m comes after one reaching " +
             std::to_string(last.position) + " m (line " + std::to_string(last.line) +
             "): the compiler only moves forward, so the order changes the result",
         {{FaultSource::File::kLine, last.line, "the " + std::string(what) + " before it"}});
  }
}

void LineParser::write_gradient(std::int64_t index) {
  // Writing past the track is a run-time failure at the current keyword's line.
  if (!m_.in_track(index)) throw ReadFailure("gradient fill beyond the end of the track", token_line_);
  try {
    // The cell takes the gradient in force, not the one just read, so a value that does not fit is
    // blamed on value 2 of the line that set it.
    m_.cell(index).gradient = fit8(stored_gradient(current_gradient_), "gradient + 100");
  } catch (const ReadFailure&) {
    // Refused where it is stored, on a later line: the value that set it is at fault.
    throw value_refused("gradient " + std::to_string(current_gradient_) + " \x89 is outside -100 to 155 \x89",
                        2, gradient_value_, gradient_element_);
  }
  credit(index, CellPart::kGradient, gradient_source_);
}

Flow LineParser::gradient() {
  const std::int32_t p = in_.read_int32();
  const std::int32_t g = in_.read_int32();
  // Both values are read before the range test, so a refused line still uses up its fields.
  if (outside(p)) return beyond_track(p, "gradient point");
  if (warning()) in_order(last_gradient_, p, "gradient point");
  last_gradient_ = {p, token_line_};
  // Cells from gradient_fill_ up to n - 1 take the previous gradient; this line's starts at cell
  // n. With the fill at 0 and n at 4, cells 0 to 3 are written and the fill ends at 4. The do loop
  // writes one cell even when the fill already stands at or past n.
  const std::int64_t n = cell_at(p);
  if (n > 0) {
    do {
      write_gradient(gradient_fill_++);
    } while (gradient_fill_ < n);
  }
  current_gradient_ = g;
  gradient_value_ = value_span(2);
  gradient_source_ = source_here();
  gradient_element_ = element_here();
  gradient_element_.role = FaultElement::Role::kValueStored;
  return Flow::kNext;
}

Flow LineParser::curve(const std::string& lower_token) {
  const std::int32_t s = in_.read_int32();
  const std::int32_t l = in_.read_int32();
  if (outside(s)) return beyond_track(s, "curve");
  const auto digit = lower_token.find_first_of("123456");
  // A curve needs a class digit from 1 to 6 somewhere in its token; without one it stops with
  // kCurveWithoutClass and kCauseNoClassDigit.
  if (digit == std::string::npos) {
    stop(kCurveWithoutClass, {0});
    m_.fault_source.cause = kCauseNoClassDigit;
    return Flow::kStop;
  }
  if (warning()) {
    warn(check_curve_keyword(token_));
    in_order(last_curve_end_, s, "curve");
  }
  last_curve_end_ = {std::int64_t{s} + l, token_line_};
  // The first class digit in the order 1 to 6, not the first in the token.
  double k = 0.0;
  // For "curva 52" the digit 2 wins, though 5 comes first in the token.
  for (char d : std::string_view("123456")) {
    if (contains(lower_token, std::string(1, d))) {
      k = curve_class_curvature(d);
      break;
    }
  }
  // Any "s" in the lowered token makes the curvature negative.
  if (contains(lower_token, "s")) k = -k;
  // A curve ending past route_length stops at its start, blaming values 1 and 2, with both ends as
  // detail.
  if (std::int64_t{s} + l > m_.route_length) {
    stop_at(kCurveBeyondRoute, s, {1, 2});
    m_.fault_source.detail = "the curve ends at " + std::to_string(std::int64_t{s} + l) + " m, the route at " +
                             std::to_string(m_.route_length) + " m";
    return Flow::kStop;
  }
  // This curve's first metre is never before the plan's next metre; provenance is credited with
  // first to grid_metre_ - 1 only when the curve advanced the plan.
  const std::int64_t first = std::max<std::int64_t>(grid_metre_, std::int64_t{s} + 1);
  // Without points the curve is still followed, so grid_metre_ and the overrun test come out the
  // same.
  const bool drawn = points_ ? draw_curve(m_.grid, grid_metre_, s, l, k) : follow_curve(grid_metre_, s, l);
  if (provenance_ != nullptr && grid_metre_ > first)
    provenance_->curves.push_back({first, grid_metre_ - 1, source_here()});
  // Running the plan past kMaxGridMetre reuses kCurveWithoutClass, with its own cause.
  if (!drawn) {
    stop(kCurveWithoutClass, {1, 2});
    m_.fault_source.cause = kCauseRoutePlanOverrun;
    m_.fault_source.detail = "the curves run the route plan past metre " + std::to_string(kMaxGridMetre);
    return Flow::kStop;
  }
  return Flow::kNext;
}

Flow LineParser::mountain() {
  std::int32_t start = in_.read_int32();
  std::int32_t end = in_.read_int32();
  std::int32_t kind = in_.read_int32();
  // All three values are read first; then the start must lie on the track, there must be room for
  // another span, and the end cell must not pass track_upper.
  if (outside(start)) return beyond_track(start, "mountain span");
  if (cell_at(start) < 0) return before_track(start, "mountain span");
  if (m_.mountain_count >= kMountainCapacity) {
    stop_at(kMountainOutOfBounds, start, {0});
    m_.fault_source.cause = kCauseTooManySpans;
    return Flow::kStop;
  }
  if (r(end / static_cast<double>(kCellLength) - 1.0) > m_.track_upper) {
    stop_at(kMountainOutOfBounds, start, {2});
    m_.fault_source.cause = kCauseSpanBeyondTrack;
    m_.fault_source.detail = "the span ends at " + std::to_string(end) + " m, the track at " +
                             std::to_string(std::int64_t{kCellLength} * (m_.track_upper + 1)) + " m";
    return Flow::kStop;
  }
  if (warning()) {
    warn(check_mountain_kind(kind));
    in_order(last_mountain_end_, start, "mountain span");
  }
  last_mountain_end_ = {end, token_line_};
  const std::int64_t first = cell_at(start);
  const std::int64_t last = r(end / static_cast<double>(kCellLength) - 1.0);
  // Every cell from the start's cell to the end's is credited to this line for whatever
  // memo_montagna changed.
  return watching(first, last, [&] {
    memo_montagna(m_, start, end, kind);
    return Flow::kNext;
  });
}

Flow LineParser::speed_board() {
  const std::int32_t p = in_.read_int32();
  // All nine values are read before any check.
  SpeedBoardValues board{.posizione = p};
  for (std::int32_t* v :
       {&board.vas, &board.vbs, &board.vcs, &board.strisces, &board.vad, &board.vbd, &board.vcd, &board.strisced}) {
    *v = in_.read_int32();
  }
  if (outside(p)) return beyond_track(p, "maximum-speed board");
  if (cell_after(p) < 0) return before_track(p, "maximum-speed board");
  if (warning()) warn(check_speed_board(board));
  const std::int64_t c = cell_after(p);
  // While the board is stored, a value that does not fit is blamed on values 2 to 8 of the line.
  blame_ = Fields{2, 8};
  return watching(c, c, [&] {
    memo_indicatori_v_max(m_, board);
    // memo_indicatori_v_max reports a refusal through error_code, which becomes the stop's code,
    // at the board's cell.
    if (m_.error_code == 0) return Flow::kNext;
    stop_at(m_.error_code, p);
    m_.fault_source.cell = c;
    return Flow::kStop;
  });
}

Flow LineParser::indication_board() {
  const std::int32_t p = in_.read_int32();
  // A text longer than kLongestText fails here, before the position is tested.
  std::string text = in_.read_stored_text();
  if (outside(p)) return beyond_track(p, "indication board");
  if (cell_after(p) < 0) return before_track(p, "indication board");
  const std::int64_t c = cell_after(p);
  TrackCell& cell = m_.cell(c);
  // The board needs a free cell and a header slot; slots are counted down from kFirstBoardEntry,
  // and a negative slot means none is left.
  if (!is_free(cell)) {
    stop_at(kIndicationBoardOccupied, p);
    m_.fault_source.cell = c;
    return Flow::kStop;
  }
  if (handover_.board_slot < 0) return stop_at(kTooManyBoards, p, {0, 2});
  if (warning()) warn(check_text(text, 2));
  cell.type = kIndicationBoard;
  // The cell keeps the entry's number and the entry keeps the text; both are credited to this
  // line.
  cell.word1 = static_cast<std::int16_t>(handover_.board_slot);
  m_.header[static_cast<std::size_t>(handover_.board_slot)].text = std::move(text);
  credit(c, CellPart::kObject, source_here());
  credit_entry(handover_.board_slot, source_here());
  // The next board takes the entry below; the train half goes on from the slot left here.
  --handover_.board_slot;
  return Flow::kNext;
}

/// The last gradient fills the track up to cell U - 3; then the plan is finished.
void LineParser::after_body() {
  // The description is deleted before require_track, so it is gone even when no track was made.
  close_and_delete();
  require_track();
  // The gradient in force fills on from gradient_fill_; the do loop writes at least one cell.
  do {
    write_gradient(gradient_fill_++);
  } while (gradient_fill_ < std::int64_t{m_.track_upper} - 2);
  if (m_.compile_flag != 0 && points_) finish_route_plan(m_.grid, grid_metre_, m_.route_length);
}

}  // namespace

bool parse_line_description(ScenarioModel& model, Folder& folder, LineHandover& handover, BuildRecord record) {
  // The header texts are set before the file is read, so they hold even when the description is
  // missing.
  model.header[kLineEntry].text = model.identity.line_name;
  model.header[kRepetitionEntry].text = model.identity.train_number;
  const std::string name = model.identity.line_description_file();
  std::optional<std::string> bytes = folder.read(name);
  // A missing description records kNoLineDescription with no source and stops the parse; there is
  // no file to delete.
  if (!bytes) {
    record_fault(model, kNoLineDescription, {});
    return false;
  }
  LineParser parser(model, folder, handover, std::move(*bytes), record);
  return parser.run();
}

}  // namespace sb
