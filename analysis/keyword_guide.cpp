/*
 * Holds one guide per keyword of the line and train description files: the words that recognise
 * it, a title, its meaning, an example, an editor snippet head and one ValueGuide per value in the
 * order a line lists them. keyword_guides builds the table once, and keyword_of_field picks the
 * guide for a line's first field by substring matching. keyword_snippet and keyword_markdown turn
 * a guide into an insertable snippet and a markdown text. Other code names a value by its 1-based
 * number as values[n - 1], so the order of each values list must match the order in which a line
 * is read.
 */
#include "analysis/keyword_guide.h"

#include "text/windows1252.h"

namespace sb {
namespace {

// Short aliases that keep each table entry's file member on one line.
constexpr auto kLine = DescriptionFile::kLine;
constexpr auto kTrain = DescriptionFile::kTrain;

// Entries are tried in this order by keyword_of_field and the first whose words all match wins, so
// the order matters when the words of one entry could appear in another field. snippet_head may
// already hold placeholders, and the number after it counts them so that value placeholders
// continue the numbering. orologio is the only entry that also sets the member after its values.
std::vector<KeywordGuide> make_guides() {
  // Titles, sentences, examples and value names as docs/formats.md gives them.
  return {
      {"lunghezza percorso",
       kLine,
       true,
       false,
       {"lunghezza", "percorso"},
       "the length of the line",
       "The route, and the track of cells, is this length plus 7000 m.",
       "lunghezza percorso,    97000",
       "lunghezza percorso",
       0,
       {{"length", "metres, 0 to 1000000; required", CellRule::kNone}}},
      {"progressiva chilometrica",
       kLine,
       true,
       true,
       {"progressiva"},
       "a kilometric progressive",
       "A kilometric-progressive setting, passed to the simulator.",
       "progressiva chilometrica uno,    0,    0,    0",
       "progressiva chilometrica ${1|uno,due,tre|}",
       1,
       {{"first", "a multiple of 50", CellRule::kNone},
        {"second", "a multiple of 50", CellRule::kNone},
        {"third", "1 adds 100 to the second value", CellRule::kNone}}},
      {"sfondo",
       kLine,
       true,
       true,
       {"sfondo"},
       "a background",
       "A background setting, passed to the simulator.",
       "sfondo uno,    0",
       "sfondo ${1|uno,due,tre|}",
       1,
       {{"background", "a number", CellRule::kNone}}},
      {"ripetizione segnali",
       kLine,
       true,
       true,
       {"ripetizione", "segnali"},
       "signal repetition",
       "The stretch with continuous signal repetition.",
       "ripetizione segnali 4 codici,    1050,    95500",
       "ripetizione segnali ${1|4,9|} codici",
       1,
       {{"start", "metres, a multiple of 50", CellRule::kAt},
        {"end", "metres, a multiple of 50; 0: no repetition", CellRule::kAt}}},
      {"pendenza",
       kLine,
       false,
       false,
       {"pendenza"},
       "a gradient point",
       "From this position on, the gradient is the given value, up to the next gradient point.",
       "pendenza,  3500,   5",
       "pendenza",
       0,
       {{"position", "metres", CellRule::kAt}, {"gradient", "per mille, -100 to 155", CellRule::kNone}}},
      {"curva",
       kLine,
       false,
       false,
       {"curva"},
       "a curve",
       "The curve runs from its start to start + length, which must stay within the route",
       "curvad4,  21600,  300",
       "curva${1|d,s|}${2|1,2,3,4,5,6|}",
       2,
       {{"start", "metres", CellRule::kAt}, {"length", "metres", CellRule::kNone}}},
      {"montagna",
       kLine,
       false,
       false,
       {"montagna"},
       "a mountain span",
       "A stretch of line inside a mountain; the embedded line marks its tunnels with them",
       "montagna,   37250,  55750,  11",
       "montagna",
       0,
       {{"start", "metres", CellRule::kAt},
        {"end", "metres", CellRule::kBefore},
        {"kind", "1 or 2; 11 or 12 with a mountain marker every 200 m", CellRule::kNone}}},
      {"indicatori_vmax",
       kLine,
       false,
       false,
       {"indicatori_v"},
       "a maximum-speed board",
       "Speeds are multiples of 5 from 0 to 495; the board keeps each as speed/5, two to a number.",
       "indicatori_vmax,  16800,  110,  115,  120,  0,  110,  115,  120,  0",
       "indicatori_vmax",
       0,
       {{"position", "metres", CellRule::kAfter},
        {"vas", "km/h, one side", CellRule::kNone},
        {"vbs", "km/h, one side", CellRule::kNone},
        {"vcs", "km/h, one side", CellRule::kNone},
        {"strisces", "stripes, 0 to 9", CellRule::kNone},
        {"vad", "km/h, the other side", CellRule::kNone},
        {"vbd", "km/h, the other side", CellRule::kNone},
        {"vcd", "km/h, the other side", CellRule::kNone},
        {"strisced", "stripes, 0 to 9", CellRule::kNone}}},
      {"cartello_indicatore",
       kLine,
       false,
       false,
       {"cartello", "indicat"},
       "an indication board",
       "A board with a text, such as the name of a tunnel or a viaduct.",
       "cartello_indicatore,  70250,   (VIADOTTO)(SETTA   )",
       "cartello_indicatore",
       0,
       {{"position", "metres", CellRule::kAfter},
        {"text", "one field; quote it if it holds a comma", CellRule::kNone}}},
      {"numero vetture",
       kTrain,
       false,
       false,
       {"vetture"},
       "the number of coaches",
       "number of coaches",
       "numero vetture,    12",
       "numero vetture",
       0,
       {{"coaches", "a number", CellRule::kNone}}},
      {"percentuale massa frenata",
       kTrain,
       false,
       false,
       {"frenata", "massa"},
       "the braked-mass percentage",
       "braked-mass percentage",
       "percentuale massa frenata,    135",
       "percentuale massa frenata",
       0,
       {{"percentage", "a number", CellRule::kNone}}},
      {"sabbia",
       kTrain,
       false,
       false,
       {"sabbia"},
       "the sand setting",
       "the train's sand setting",
       "sabbia,    300",
       "sabbia",
       0,
       {{"sand", "a 16-bit number", CellRule::kNone}}},
      {"orologio",
       kTrain,
       false,
       false,
       {"orologio"},
       "the clock",
       "the scenario clock at the start; separate the three numbers with blanks or commas",
       "orologio,    19              9             40",
       "orologio",
       0,
       {{"hours", "16-bit", CellRule::kNone},
        {"minutes", "16-bit", CellRule::kNone},
        {"seconds", "16-bit", CellRule::kNone}},
       true},
      {"velocita",
       kTrain,
       false,
       false,
       {"velocit"},
       "a speed-limit point",
       "Each point sets its value from its position on, up to the next point of the same kind.",
       "velocita,     900,   120",
       "velocita",
       0,
       {{"position", "metres", CellRule::kAt}, {"speed", "km/h, kept in steps of 5", CellRule::kNone}}},
      {"aderenza",
       kTrain,
       false,
       false,
       {"aderenza"},
       "an adhesion point",
       "Each point sets its value from its position on, up to the next point of the same kind.",
       "aderenza,   0,    100",
       "aderenza",
       0,
       {{"position", "metres", CellRule::kAt}, {"adhesion", "0 to 255", CellRule::kNone}}},
      {"stazione",
       kTrain,
       false,
       false,
       {"stazione"},
       "a station",
       "Stations are numbered 1, 2, 3 … in file order and must be written in increasing order of position.",
       "stazione,    2750, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,  120,   0, 0, 0, FIRENZE RIFREDI",
       "stazione",
       0,
       {{"position", "metres, a multiple of 50", CellRule::kNone},
        {"kind", "8-bit; decides the area", CellRule::kNone},
        {"length", "metres of the station area, a multiple of 100", CellRule::kNone},
        {"value4", "8-bit, passed to the simulator", CellRule::kNone},
        {"value5", "8-bit, passed to the simulator", CellRule::kNone},
        {"value6", "8-bit; not 0: the area ends 50 m further", CellRule::kNone},
        {"value7", "16-bit, passed to the simulator", CellRule::kNone},
        {"value8", "16-bit, passed to the simulator", CellRule::kNone},
        {"value9", "8-bit, passed to the simulator", CellRule::kNone},
        {"value10", "16-bit, passed to the simulator", CellRule::kNone},
        {"value11", "16-bit, passed to the simulator", CellRule::kNone},
        {"value12", "16-bit, passed to the simulator", CellRule::kNone},
        {"value13", "8-bit, passed to the simulator", CellRule::kNone},
        {"hours", "the timetable time", CellRule::kNone},
        {"minutes", "the timetable time", CellRule::kNone},
        {"seconds", "the timetable time", CellRule::kNone},
        {"name", "to the end of the line; quote it if it holds a comma", CellRule::kNone}}},
      {"rallentamento",
       kTrain,
       false,
       false,
       {"rallentamento"},
       "a slowdown",
       "After both files are read, the compiler adds abbattimento points with the value 180 around every slowdown",
       "rallentamento,   70850,    30, 1000, 0,  0,  0",
       "rallentamento",
       0,
       {{"x", "metres, where the slowdown begins", CellRule::kAfter},
        {"v", "km/h, the speed allowed through it", CellRule::kNone},
        {"l", "metres, its length", CellRule::kNone},
        {"f_tt", "passed to the simulator with the start and the end", CellRule::kNone},
        {"f_ta", "not 0: four approach cells before the warning", CellRule::kNone},
        {"d_v", "not 0: passed to the simulator with every cell", CellRule::kNone}}},
      {"segnale",
       kTrain,
       false,
       false,
       {"segnale"},
       "a signal",
       "To give a new signal the aspects of an existing one, copy the values 2 to 11 of a signal of the embedded "
       "train that shows what yours should show.",
       "segnale,    1050,   1, 5, 1,  0, 0,    0,  0,0,0, 0",
       "segnale",
       0,
       {{"posizione", "metres, at least 350", CellRule::kAfter},
        {"sx", "code of the first group, 0 to 2", CellRule::kNone},
        {"s1", "first group", CellRule::kNone},
        {"s2", "first group", CellRule::kNone},
        {"s3", "first group", CellRule::kNone},
        {"rapp", "passed to the simulator", CellRule::kNone},
        {"dx", "code of the second group, 0 to 2", CellRule::kNone},
        {"d1", "second group, 0 to 9", CellRule::kNone},
        {"d2", "second group, 0 to 9", CellRule::kNone},
        {"d3", "second group, 0 to 9", CellRule::kNone},
        {"tempo", "kept only when sx is 2: 0 or 101 to 255", CellRule::kNone}}},
      {"abbattimento",
       kTrain,
       false,
       false,
       {"abbattimento"},
       "an abbattimento point",
       "A point that carries a speed value (a value of 0 or below makes a point without one; only the lowest 16 "
       "bits of a value count).",
       "abbattimento,  20000,  120",
       "abbattimento",
       0,
       {{"position", "metres", CellRule::kAt}, {"value", "a speed value", CellRule::kNone}}},
  };
}

// `$`, `}` and `\` are special in snippet syntax, so each gets a backslash in front; a value name
// then shows up in the placeholder as written.
std::string escaped_snippet_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '$' || c == '}' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

}  // namespace

// A function-local static is built on its first call, and the language makes that first build
// thread-safe.
const std::vector<KeywordGuide>& keyword_guides() {
  // The table lives for the rest of the program, so the guide pointers handed out by
  // keyword_of_field stay valid.
  static const std::vector<KeywordGuide> guides = make_guides();
  return guides;
}

// Returns the first guide of the given file whose words all appear in the field as substrings;
// nullptr when none matches or the field holds a '-'.
const KeywordGuide* keyword_of_field(std::string_view field, DescriptionFile file) {
  if (field.find('-') != std::string_view::npos) return nullptr;  // a comment
  // The lowered copy is made once, before the loop, and used by every guide that does not take the
  // field as written.
  const std::string lower = lower_cp1252(field);
  for (const KeywordGuide& guide : keyword_guides()) {
    if (guide.file != file) continue;
    // A guide with lower_case set searches the field as written; every other guide searches the
    // lowered copy.
    const std::string_view seen = guide.lower_case ? field : std::string_view(lower);
    bool all = true;
    // Substring matching lets a word match inside a longer word: "curva" is found in "curvad4", so
    // that guide is picked whatever class digits follow.
    for (std::string_view word : guide.words) all = all && seen.find(word) != std::string_view::npos;
    if (all) return &guide;
  }
  return nullptr;
}

// Builds the snippet head followed by one ", ${n:name}" placeholder per value, numbered after
// those already in the head.
std::string keyword_snippet(const KeywordGuide& guide) {
  std::string snippet(guide.snippet_head);
  int n = guide.head_placeholders;
  for (const ValueGuide& value : guide.values) {
    // Example: curva has head "curva${1|d,s|}${2|1,2,3,4,5,6|}" and 2 head placeholders, so its
    // values become ", ${3:start}, ${4:length}".
    snippet += ", ${" + std::to_string(++n) + ":" + escaped_snippet_text(value.name) + "}";
  }
  return snippet;
}

// Builds hover text: the bold keyword and title, a code line of the keyword and its value names,
// the meaning, one bullet per value and the example.
std::string keyword_markdown(const KeywordGuide& guide) {
  std::string names;
  // Each name carries its own leading ", ", so the code line reads "pendenza, position, gradient".
  for (const ValueGuide& value : guide.values) names += ", " + std::string(value.name);
  std::string text = "**" + std::string(guide.keyword) + "**: " + std::string(guide.title) + "\n\n";
  text += "`" + std::string(guide.keyword) + names + "`\n\n";
  text += std::string(guide.meaning) + "\n\n";
  for (const ValueGuide& value : guide.values) {
    text += "- `" + std::string(value.name) + "`: " + std::string(value.meaning) + "\n";
  }
  // The example comes last, in backticks, with no newline after it.
  text += "\nExample: `" + std::string(guide.example) + "`";
  return text;
}

}  // namespace sb
