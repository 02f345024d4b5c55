/*
 * Writes the two recovered descriptions as text lines: each part pushes its lines into a Lines
 * vector, and render joins them. Both texts open with the same preamble of comment lines naming
 * the files and the canonical choices. The line description writes each value after a fixed run of
 * blanks, while the train description right-aligns values in fixed widths. Where the parse the
 * files came from stopped early, a line carrying the unreadable value "stop" is written so that
 * the text's parse stops at the same place.
 */
#include "decompiler/description_text.h"

#include <array>
#include <vector>

#include "decompiler/refusal.h"

namespace sb::decompiler {
namespace {

using Lines = std::vector<std::string>;

/// The value a parse stops on: no number field can hold it.
constexpr const char* kUnreadable = "stop";
constexpr const char* kStopComment = "- the original parse stopped here: the unreadable value below stops it too";

// Column widths of the embedded train description: each value right-aligned
// in a field that starts right after its comma.
constexpr std::array<int, 16> kStationWidths = {8, 3, 5, 3, 2, 2, 3, 1, 1, 3, 1, 1, 5, 4, 2, 2};
// These cover only the first ten signal values; the eleventh, the time, follows unpadded after ",
// ".
constexpr std::array<int, 10> kSignalWidths = {8, 4, 2, 2, 3, 2, 5, 3, 1, 1};
constexpr std::array<int, 6> kSlowdownWidths = {8, 6, 5, 2, 3, 3};

std::string num(std::int64_t v) { return std::to_string(v); }

/// A comma, then the value right-aligned in `width` characters.
std::string right(const std::string& value, int width) {
  const auto w = static_cast<std::size_t>(width);
  // A longer value is not cut, only left unpadded: right(42, 5) gives ",   42" and right("123456",
  // 5) gives ",123456".
  return "," + std::string(value.size() < w ? w - value.size() : 0, ' ') + value;
}
std::string right(std::int64_t value, int width) { return right(num(value), width); }

/// A comma, a fixed run of blanks, then the value (the line description's style).
std::string spaced(int blanks, const std::string& value) {
  return "," + std::string(static_cast<std::size_t>(blanks), ' ') + value;
}
std::string spaced(int blanks, std::int64_t value) { return spaced(blanks, num(value)); }

/// A line with a comment field after its values, saying why a value is a
/// canonical one: passed over when the line is read.
std::string noted(std::string line, const std::string& canonical) {
  return canonical.empty() ? line : line + ", - " + canonical;
}

std::string render(const Lines& lines) {
  std::string out;
  // Every line ends in CR LF, the last included.
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

/// Names of the identity as the preamble shows them: nothing a parser could
/// take for a quote, a section or a line end.
std::string shown(const std::string& name) {
  std::string out;
  // Each such character becomes '_', so a name keeps its length: "a,b" shows as "a_b".
  for (char c : name) out += (c == '"' || c == '[' || c == ']' || c == ',' || c == '\r' || c == '\n') ? '_' : c;
  return out;
}

Lines preamble(const Description& d, const ScenarioIdentity& id, const char* which) {
  Lines l;
  l.push_back(std::string("- ") + which + " decompiled from " + shown(id.line_image_file()) + " and " +
              shown(id.profile_file()) + " and " + shown(id.track_file()));
  l.push_back("- (line " + shown(id.line_name) + " and train " + shown(id.train_number) +
              "): compiled again these descriptions give the same bytes.");
  if (d.unknown.empty()) {
    l.push_back("- Every value below is the one the files record.");
    return l;
  }
  l.push_back("- Values the files do not record; the texts carry one canonical choice for each:");
  // Kinds come in set order, each on its own comment line with describe's text.
  for (UnknownValue kind : d.unknown) l.push_back("-   " + std::string(describe(kind)));
  return l;
}

// ---- Line description ----

void general_section(const LineDescription& line, bool keywords_chosen, Lines& l) {
  l.push_back("[generale]");
  l.push_back("lunghezza percorso" + spaced(4, line.length));
  const char* names[3] = {"uno", "due", "tre"};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& t = line.progressives[i];
    // The note goes only on a triple that is not all zero, and only when the keyword order is one
    // of the unknown values.
    const bool chosen = keywords_chosen && t != std::array<std::int64_t, 3>{};
    l.push_back(noted(std::string("progressiva chilometrica ") + names[i] + spaced(4, t[0]) + spaced(4, t[1]) +
                          spaced(4, t[2]),
                      chosen ? "keyword chosen: the compiler orders the three whatever keyword held each" : ""));
  }
  for (std::size_t i = 0; i < 3; ++i) l.push_back(std::string("sfondo ") + names[i] + spaced(4, line.backgrounds[i]));
  for (const RepetitionLine& r : line.repetitions) {
    // Digit 0 writes the token with no digit.
    const std::string token =
        r.digit ? std::string("ripetizione segnali ") + r.digit + " codici" : std::string("ripetizione segnali codici");
    l.push_back(token + spaced(4, r.start) + spaced(4, r.end));
  }
  // A refused second length comes after the repetitions, so they are all read before it ends the
  // parse.
  if (line.refused_length) l.push_back("lunghezza percorso" + spaced(4, *line.refused_length));
  // Written only when needs_stop_line is set: a length line whose value no number field holds, so
  // the parse stops at this point.
  if (line.stop == LineStop::kInGeneral && line.needs_stop_line) {
    l.push_back(kStopComment);
    l.push_back("lunghezza percorso" + spaced(4, kUnreadable));
  }
}

std::string curve_line(const CurveLine& c) {
  // A left curve of class '3' from 100 over 4 steps gives "curvas3,  100,  4"; right curves use
  // 'd'.
  return std::string("curva") + (c.left ? 's' : 'd') + c.class_digit + spaced(2, c.start) + spaced(2, c.length);
}

std::string board_side(const std::array<std::int64_t, 8>& v, std::size_t first) {
  // A side whose three speeds are all zero writes them as empty fields, but its stripe count is
  // always written: {0, 0, 0, 2} gives ",  ,  ,  ,  2".
  const bool none = v[first] == 0 && v[first + 1] == 0 && v[first + 2] == 0;
  std::string out;
  for (std::size_t i = first; i < first + 3; ++i) out += spaced(2, none ? std::string() : num(v[i]));
  return out + spaced(2, v[first + 3]);
}

void body(const LineDescription& line, Lines& l) {
  l.push_back("[curve]");
  for (const CurveLine& c : line.curves) l.push_back(curve_line(c));
  l.push_back("[pendenze]");
  for (const ProfilePoint& g : line.gradients) l.push_back("pendenza" + spaced(2, g.position) + spaced(3, g.value));
  l.push_back("[montagne]");
  for (const MountainLine& m : line.mountains) {
    l.push_back(noted("montagna" + spaced(3, m.start) + spaced(2, m.end) + spaced(2, m.kind), m.canonical));
  }
  l.push_back("[cartelli]");
  for (const SpeedBoardLine& b : line.speed_boards) {
    l.push_back(noted("indicatori_vmax" + spaced(2, b.position) + board_side(b.values, 0) + board_side(b.values, 4),
                      b.canonical));
  }
  l.push_back("[indicazioni]");
  for (const IndicationBoardLine& b : line.indication_boards) {
    l.push_back(noted("cartello_indicatore" + spaced(2, b.position) + ",   " + text_field(b.text, "indication board text"),
                      b.canonical));
  }
  // An overrun curve is written last, after every section, so all lines before it are read; when
  // there is one, no separate stop line is written.
  if (line.overrun_curve) {
    l.push_back("- this curve passes the last metre a route plan may have and ends the parse there");
    l.push_back(curve_line(*line.overrun_curve));
  } else if (line.stop == LineStop::kInBody && line.needs_stop_line) {
    l.push_back(kStopComment);
    // The body's stop line is a gradient whose position is unreadable.
    l.push_back("pendenza" + spaced(2, kUnreadable));
  }
}

// ---- Train description ----

void train_general(const TrainDescription& t, Lines& l) {
  l.push_back("[generale]");
  l.push_back("numero vetture" + spaced(4, t.coaches));
  l.push_back("percentuale massa frenata" + spaced(4, t.braked_mass));
  l.push_back("sabbia" + spaced(4, t.sand));
  // The three clock values are separated by blanks, as the embedded train has them.
  const std::string minutes = num(t.clock[1]);
  const std::string seconds = num(t.clock[2]);
  // Minutes and seconds each get 15 minus their length in blanks, but never fewer than one:
  // minutes 5 get 14 blanks and minutes 30 get 13. A blank also ends the line.
  l.push_back("orologio" + spaced(4, t.clock[0]) + std::string(15 - std::min<std::size_t>(14, minutes.size()), ' ') +
              minutes + std::string(15 - std::min<std::size_t>(14, seconds.size()), ' ') + seconds + " ");
}

void profile(const char* section, const char* keyword, int value_width, const std::vector<ProfilePoint>& points,
             Lines& l) {
  l.push_back(section);
  for (const ProfilePoint& p : points) {
    // Position 0 with value 30 under width 6 gives "velocita,   0,    30".
    const int position_width = p.position == 0 ? 4 : 8;  // the first point is written narrower
    l.push_back(keyword + right(p.position, position_width) + right(p.value, value_width));
  }
}

template <std::size_t N>
std::string fields(const std::array<std::int64_t, N>& values, const std::array<int, N>& widths) {
  std::string out;
  for (std::size_t i = 0; i < N; ++i) out += right(values[i], widths[i]);
  return out;
}

std::string station_line(const StationLine& s) {
  std::string out = "stazione";
  // An entry that was only partly stored writes the values before unreadable_from and then "stop",
  // with no name or note: unreadable_from 3 writes values 0 to 2.
  if (s.unreadable_from >= 0 && s.unreadable_from < static_cast<int>(s.values.size())) {
    for (int i = 0; i < s.unreadable_from; ++i)
      out += right(s.values[static_cast<std::size_t>(i)], kStationWidths[static_cast<std::size_t>(i)]);
    return out + ", " + kUnreadable;
  }
  return noted(out + fields(s.values, kStationWidths) + ", " + text_field(s.name, "station name"), s.canonical);
}

std::string signal_line(const SignalLine& s) {
  std::array<std::int64_t, 10> first{};
  for (std::size_t i = 0; i < 10; ++i) first[i] = s.values[i];
  return noted("segnale" + fields(first, kSignalWidths) + ", " + num(s.values[10]), s.canonical);
}

struct BodyLine {
  int section;
  std::string text;
};

BodyLine body_line(const TrainLine& line) {
  // Section numbers follow the file's section order: stations 0, slowdowns 1, signals 2,
  // abbattimento points 3. By this point the last alternative is the only one left for std::get.
  if (const auto* s = std::get_if<StationLine>(&line)) return {0, station_line(*s)};
  if (const auto* s = std::get_if<SlowdownLine>(&line))
    return {1, noted("rallentamento" + fields(s->values, kSlowdownWidths), s->canonical)};
  if (const auto* s = std::get_if<SignalLine>(&line)) return {2, signal_line(*s)};
  const auto& a = std::get<AbbattimentoLine>(line);
  return {3, noted("abbattimento" + right(a.position, 8) + right(a.value, 6), a.canonical)};
}

/// Lines grouped under their section lines; a section opens again when the
/// order of the lines asks for it.
void train_body(const TrainDescription& t, Lines& l) {
  const char* sections[4] = {"[stazioni]", "[rallentamenti]", "[segnali]", "[abbattimenti]"};
  int current = -1;
  for (const TrainLine& line : t.lines) {
    const BodyLine b = body_line(line);
    // A line from a lower section than the current one reopens its section, and a higher one opens
    // every section in between, empty ones included: station, signal, station writes [stazioni],
    // [rallentamenti], [segnali], [stazioni].
    if (b.section < current) l.push_back(sections[b.section]);
    while (current < b.section) l.push_back(sections[++current]);
    current = b.section;
    l.push_back(b.text);
  }
  while (current < 2) l.push_back(sections[++current]);
  l.push_back("[codici]");  // no codes: the section stays empty
  l.push_back("[fine]");
}

}  // namespace

std::string text_field(const std::string& text, const char* what) {
  // A text is plain when it holds no comma, CR or LF and does not start with a blank, tab or
  // double quote; empty text is plain and is written as nothing.
  bool plain = text.find_first_of(",\r\n") == std::string::npos;
  if (!text.empty() && (text[0] == ' ' || text[0] == '\t' || text[0] == '"')) plain = false;
  if (plain) return text;
  // Quotes cannot enclose a double quote, so a text that needs quotes and holds one is refused;
  // otherwise "a,b" is written between double quotes.
  require(text.find('"') == std::string::npos,
          std::string("a ") + what + " of " + std::to_string(text.size()) +
              " bytes needs quotes but holds a double quote: no field can hold it");
  return '"' + text + '"';
}

std::string line_text(const Description& d, const ScenarioIdentity& identity) {
  Lines l = preamble(d, identity, "Line description");
  // The keyword notes follow the unknown set. The body is left out when the general section
  // already ends the parse, and [fine] closes the text either way.
  general_section(d.line, d.unknown.count(UnknownValue::kProgressiveKeyword) != 0, l);
  if (d.line.stop != LineStop::kInGeneral) body(d.line, l);
  l.push_back("[fine]");
  return render(l);
}

std::string train_text(const Description& d, const ScenarioIdentity& identity) {
  Lines l = preamble(d, identity, "Train description");
  // The train description's order is the general section, the adhesion profile, the speed profile,
  // then the body with its closing sections.
  train_general(d.train, l);
  profile("[aderenze]", "aderenza", 7, d.train.adhesion, l);
  profile("[vel_limite]", "velocita", 6, d.train.speed, l);
  train_body(d.train, l);
  return render(l);
}

}  // namespace sb::decompiler
