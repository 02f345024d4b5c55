#pragma once
// What each fuzz target runs on one input, and the properties that must hold
// afterwards whatever the input was. The libFuzzer entry points and the replay
// test share these bodies, so a kept input replays exactly as it was found.
//
// Every run returns the broken properties, one line each; an empty list means
// the input was handled. Only the failures an input may legitimately cause are
// caught here (ReadFailure from the field reader, the stamp faults of the
// compile step, DecodeError from the decoder); anything else escapes and is a
// finding.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/check_scenario.h"
#include "compiler/compile_step.h"
#include "compiler/description_parser.h"
#include "compiler/field_reader.h"
#include "format/binary_decoder.h"
#include "format/binary_files.h"
#include "format/scenario_files.h"
#include "model/error_catalogue.h"
#include "model/fatal_error.h"
#include "model/model.h"
#include "model/rounding.h"
#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "source/fixed_text.h"
#include "source/line_content.h"
#include "source/train_content.h"
#include "views/diagnostic.h"
#include "views/route_svg.h"

namespace sb::fuzz {

using Faults = std::vector<std::string>;

/// Where a compile-step input that holds no 0x00 byte passes from the line
/// description to the train description (see split_pair).
inline constexpr std::string_view kPairMarker = "\n%%%% treno %%%%\n";

/// The descriptions the targets hold fixed while the other one varies.
inline const std::string& embedded_line() {
  static const std::string text = render_fixed_text(line_content());
  return text;
}
inline const std::string& embedded_train() {
  static const std::string text = render_fixed_text(train_content());
  return text;
}

namespace detail {

inline void expect(Faults& faults, bool holds, const std::string& what) {
  if (!holds) faults.push_back(what);
}

inline bool one_of(int value, std::initializer_list<int> set) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

/// Line ends as the reader counts them: CR LF, LF alone, CR alone.
inline int line_count(std::string_view text) {
  int lines = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n')
      ++lines;
    else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
      ++lines;
  }
  return lines;
}

/// Codes after which the line half returns without reaching the train half,
/// so the train description is left in the folder.
inline bool line_half_returns(int code) {
  return one_of(code, {kNoGeneralSection, kLineTooLong, kRepetitionStartNotMultiple, kRepetitionEndNotMultiple,
                       kRepetitionWithoutCodes, kIndicationBoardOccupied, kSpeedBoardOccupied, kTooManyBoards,
                       kCurveBeyondRoute, kMountainOutOfBounds, kCurveWithoutClass});
}

/// Codes the signalling post-pass records over the parser's code.
inline bool post_pass_code(int code) {
  return one_of(code, {kWarningLookBackBlocked, kApproachGroupBlocked, kRepeatWalkBlocked});
}

/// The model as `memorizza_dati` must leave it, whatever the descriptions held.
/// `train_given`: the folder held a train description. `post_pass`: the
/// compile step ran after the parse and may have replaced the code.
inline void check_parsed(Faults& f, const ScenarioModel& m, const Folder& folder, bool train_given, bool post_pass) {
  const int code = m.error_code;
  expect(f, code == 0 || !error_meaning(code).empty(), "error code " + std::to_string(code) + " is not catalogued");
  expect(f, code != kFormatStampTaken && code != kCompetitionCodeTaken, "a stamp fault was recorded instead of shown");
  // The model's own guard against a cell index that no rule refused: reaching
  // it means a fault went unrecognised and got the generic code.
  expect(f, m.fault_source.detail != "a position outside the track",
         "a cell index outside the track reached the out-of-range guard (code " + std::to_string(code) + ")");

  if (m.has_track()) {
    const std::int64_t cells = static_cast<std::int64_t>(m.track.size());
    expect(f, cells == std::int64_t{m.track_upper} + 1,
           "track holds " + std::to_string(cells) + " cells for U = " + std::to_string(m.track_upper));
    expect(f, m.route_length >= kTrackExtension && m.route_length <= kMaxLineLength + kTrackExtension,
           "route length " + std::to_string(m.route_length) + " outside its range");
    expect(f, m.track_upper == r(m.route_length / 50.0), "U does not match the route length");
    if (m.compile_flag != 0) {
      expect(f, m.grid.x.size() == m.grid.y.size() && m.grid.points() == static_cast<std::size_t>(m.route_length) + 1,
             "grid does not hold points 0 to T");
    }
  } else {
    expect(f,
           one_of(code, {kNoLineDescription, kNoGeneralSection, kLineTooLong, kRepetitionStartNotMultiple,
                         kRepetitionEndNotMultiple, kRepetitionWithoutCodes, kRunTimeFailure}),
           "no track, yet error code " + std::to_string(code));
  }
  if (m.compile_flag == 0) expect(f, m.grid.points() == 0, "a grid was built without the compile flag");
  for (std::size_t j = 0; j < m.header.size(); ++j) {
    expect(f, m.header[j].text.size() <= kLongestText,
           "header entry " + std::to_string(j) + " holds a text of " + std::to_string(m.header[j].text.size()) +
               " bytes, more than its record can give");
  }
  expect(f, m.mountain_count >= 0 && m.mountain_count <= kMountainCapacity,
         "mountain count " + std::to_string(m.mountain_count));

  for (std::size_t i = 0; i < m.track.size(); ++i) {
    const TrackCell& c = m.track[i];
    const std::string at = " in cell " + std::to_string(i);
    expect(f,
           one_of(c.type,
                  {kEmptyCell, kSignal, kSlowdownEnd, kSlowdownStart, kSlowdownWarning, kSlowdownApproach, kSpeedBoard,
                   kStationCell, kMountainMarker, kAbbattimento, kAbbattimentoNoValue, kIndicationBoard}),
           "cell type " + std::to_string(c.type) + at);
    if (c.type == kIndicationBoard) {
      expect(f, c.word1 >= 0 && c.word1 <= kFirstBoardEntry,
             "indication board names entry " + std::to_string(c.word1) + at);
    }
    if (c.type == kStationCell) {
      expect(f, c.word1 >= 1 && c.word1 < kFirstBoardEntry, "station cell names entry " + std::to_string(c.word1) + at);
    }
  }

  const ScenarioIdentity& id = m.identity;
  expect(f, !folder.exists(id.line_description_file()), "the line description was not deleted");
  if (train_given) {
    // Only a return of the line half leaves the train description in place.
    const bool train_left = folder.exists(id.train_description_file());
    const bool may_stay = line_half_returns(code) || (post_pass && post_pass_code(code));
    const bool must_stay = line_half_returns(code);
    expect(f, train_left ? may_stay : !must_stay,
           std::string("the train description was ") + (train_left ? "left" : "deleted") + " after code " +
               std::to_string(code));
  }
}

/// The binary files of a build read back into what the model held.
inline void check_written_files(Faults& f, const ScenarioModel& m, const Folder& folder) {
  const ScenarioIdentity& id = m.identity;
  try {
    const Grid grid = decode_line_image(*folder.read(id.line_image_file()), id.line_image_file());
    expect(f, grid.x == m.grid.x && grid.y == m.grid.y, "the line image does not read back as the grid");
    // No text is ever longer than its record can give (check_parsed), so the
    // profile always reads back.
    expect(f, decode_profile(*folder.read(id.profile_file()), id.profile_file()) == m.header,
           "the profile does not read back as the header");
    expect(f, decode_track(*folder.read(id.track_file()), id.track_file()) == m.track,
           "the track file does not read back as the track");
  } catch (const DecodeError& refused) {
    f.push_back(std::string("a written file does not decode: ") + refused.what());
  }
}

inline ScenarioModel fresh_model() {
  ScenarioModel m;
  m.identity = embedded_identity();
  return m;
}

inline MemoryFolder folder_of(const ScenarioIdentity& id, std::string_view line, const std::string_view* train) {
  MemoryFolder folder;
  folder.replace(id.line_description_file(), line);
  if (train) folder.replace(id.train_description_file(), *train);
  return folder;
}

struct Parsed {
  ScenarioModel model;
  Faults faults;
};

inline Parsed parse_pair(std::string_view line, std::string_view train, std::int32_t compile_flag) {
  Parsed p{fresh_model(), {}};
  p.model.compile_flag = compile_flag;
  MemoryFolder folder = folder_of(p.model.identity, line, &train);
  memorizza_dati(p.model, folder);
  check_parsed(p.faults, p.model, folder, true, false);
  for (std::string& fault : p.faults) fault = "compile flag " + std::to_string(compile_flag) + ": " + fault;
  return p;
}

/// Lines of a text as the reader counts them, each without its line end.
inline std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

/// The check of the same pair: it ends, its first fault is the compile
/// step's, its counts add up, every place lies inside its description, and
/// its first build is the compile step's model byte for byte.
inline void check_pair(Faults& f, std::string_view line, std::string_view train, const ScenarioModel& compiled,
                       const std::optional<int>& fatal) {
  const ScenarioIdentity id = embedded_identity();
  // Few enough faults that an input stays quick to run under the sanitizers.
  constexpr int kCheckFaults = 25;
  const CheckResult r = check_scenario({id, std::string(line), std::string(train), id.line_description_file(),
                                        id.train_description_file(), kCheckFaults});
  int errors = 0;
  int warnings = 0;
  const auto line_lines = text_lines(line);
  const auto train_lines = text_lines(train);
  for (const Diagnostic& d : r.report.diagnostics) {
    (d.severity == Severity::kError ? errors : warnings) += 1;
    if (!d.line) continue;
    const bool in_line = d.file == id.line_description_file();
    expect(f, in_line || d.file == id.train_description_file(), "a diagnostic names an unknown file");
    const auto& lines = in_line ? line_lines : train_lines;
    expect(f, *d.line >= 1 && static_cast<std::size_t>(*d.line) <= lines.size(),
           "diagnostic " + d.code + " on line " + std::to_string(*d.line) + " of " + std::to_string(lines.size()));
    if (!d.column || *d.line < 1 || static_cast<std::size_t>(*d.line) > lines.size()) continue;
    const auto width = static_cast<int>(lines[static_cast<std::size_t>(*d.line) - 1].size());
    expect(f,
           *d.column >= 1 && *d.column <= width + 1 && d.end_column && *d.end_column >= *d.column &&
               *d.end_column <= width + 1,
           "diagnostic " + d.code + " at columns " + std::to_string(*d.column) + " to " +
               std::to_string(d.end_column.value_or(0)) + " of a line of " + std::to_string(width));
  }
  expect(f, errors == r.report.errors && warnings == r.report.warnings, "the counts do not match the diagnostics");
  // Besides the faults the build records, the check counts content that never
  // reaches the simulator as errors; the diagnostics come in file order.
  const int first_code = fatal ? *fatal : compiled.error_code;
  const auto recorded = [&](const Diagnostic& d) { return d.severity == Severity::kError && !d.loses_content; };
  if (first_code == 0) {
    expect(f, std::none_of(r.report.diagnostics.begin(), r.report.diagnostics.end(), recorded),
           "check finds an error in a clean pair");
  } else {
    expect(f,
           std::any_of(r.report.diagnostics.begin(), r.report.diagnostics.end(),
                       [&](const Diagnostic& d) { return recorded(d) && d.code == std::to_string(first_code); }),
           "the check does not report the compile step's fault " + std::to_string(first_code));
  }
  expect(f, r.model.track == compiled.track && r.model.header == compiled.header,
         "the check's first build differs from the compile step");
}

/// A build that leaves the route plan's points out finds what the compile step
/// found: the same code, position, place, track and header.
inline void check_without_points(Faults& f, std::string_view line, const std::string_view* train,
                                 const ScenarioModel& compiled) {
  ScenarioModel m = fresh_model();
  MemoryFolder folder = folder_of(m.identity, line, train);
  try {
    build_scenario(m, 1, folder, BuildRecord{nullptr, nullptr, false});
  } catch (const FatalError&) {
  }
  expect(f,
         m.error_code == compiled.error_code && m.error_position == compiled.error_position &&
             m.fault_source.line == compiled.fault_source.line && m.track == compiled.track &&
             m.header == compiled.header,
         "a build without the route plan's points differs: code " + std::to_string(m.error_code) + " against " +
             std::to_string(compiled.error_code));
  expect(f, m.grid.points() == 0, "a build without the route plan's points made a grid");
}
}  // namespace detail

/// A sequence of field reads of the kinds the input chooses. The low four bits
/// of the first byte give how many of the following bytes are the read plan;
/// each plan byte's low two bits pick text, 32-bit, 16-bit or 8-bit, used in
/// turn until the text ends. The rest of the input is the text.
inline Faults run_field_reader(std::string_view data) {
  Faults f;
  if (data.empty()) return f;
  const std::size_t plan_size = std::min<std::size_t>(static_cast<unsigned char>(data[0]) & 0x0F, data.size() - 1);
  const std::string_view plan = data.substr(1, plan_size);
  const std::string_view text = data.substr(1 + plan_size);
  const int lines = detail::line_count(text);

  FieldReader in(text);
  std::size_t reads = 0;
  int last_line = 1;
  try {
    while (!in.at_end()) {
      // Every read that succeeds before the end consumes at least one byte.
      if (reads > text.size()) {
        f.push_back("the reader makes no progress");
        return f;
      }
      const int kind = plan.empty() ? 0 : static_cast<unsigned char>(plan[reads % plan.size()]) & 3;
      switch (kind) {
        case 0: (void)in.read_text(); break;
        case 1: (void)in.read_int32(); break;
        case 2: (void)in.read_int16(); break;
        default: (void)in.read_uint8(); break;
      }
      ++reads;
      detail::expect(f, in.field_line() >= last_line && in.field_line() <= lines,
                     "field line " + std::to_string(in.field_line()) + " after line " + std::to_string(last_line) +
                         " of " + std::to_string(lines));
      last_line = in.field_line();
    }
  } catch (const ReadFailure& failure) {
    detail::expect(f, failure.line() >= 1 && failure.line() <= lines,
                   "a read failure names line " + std::to_string(failure.line()) + " of " + std::to_string(lines));
    return f;
  }
  // At the very end a value is wanted and there are no more fields.
  try {
    (void)in.read_int32();
    f.push_back("a number was read after the end of the file");
  } catch (const ReadFailure&) {
  }
  return f;
}

/// The train description read after a fuzzed line: valid on a line of any
/// length, so that the code the line half records is not replaced.
inline constexpr std::string_view kFixedTrain =
    "[generale]\r\n"
    "aderenza,   0,    100\r\n"
    "velocita,   0,    100\r\n"
    "[fine]\r\n";

/// The line half on the input, with the fixed train after it; once with the
/// compile flag set and once without. The flag decides the route plan and
/// whether curve lines are read at all, so without any curve token both runs
/// must fill the track and the header alike.
inline Faults run_line_description(std::string_view data) {
  const detail::Parsed flagged = detail::parse_pair(data, kFixedTrain, 1);
  const detail::Parsed unflagged = detail::parse_pair(data, kFixedTrain, 0);
  Faults f = flagged.faults;
  f.insert(f.end(), unflagged.faults.begin(), unflagged.faults.end());
  if (!contains(lower_cp1252(data), "curva")) {
    const ScenarioModel& a = flagged.model;
    const ScenarioModel& b = unflagged.model;
    detail::expect(f, a.error_code == b.error_code && a.error_position == b.error_position,
                   "the compile flag changes the outcome: code " + std::to_string(a.error_code) + " at " +
                       std::to_string(a.error_position) + " against code " + std::to_string(b.error_code) + " at " +
                       std::to_string(b.error_position));
    detail::expect(f, a.track == b.track, "the compile flag changes the track");
    detail::expect(f, a.header == b.header, "the compile flag changes the header");
    detail::expect(f,
                   a.mountain_count == b.mountain_count && a.mountain_starts == b.mountain_starts &&
                       a.mountain_ends == b.mountain_ends,
                   "the compile flag changes the mountain table");
  }
  return f;
}

/// The train half on the input, after the embedded line.
inline Faults run_train_description(std::string_view data) {
  return detail::parse_pair(embedded_line(), data, 0).faults;
}

/// The two descriptions of a compile-step input.
struct Pair {
  std::string_view line;
  std::string_view train;
  bool has_train = false;
};

/// Splits at the first 0x00 byte, or else at the first marker. Without either,
/// the whole input is the line description and the train description is missing.
inline Pair split_pair(std::string_view data) {
  std::size_t split = data.find('\0');
  std::size_t skip = 1;
  if (split == std::string_view::npos) {
    split = data.find(kPairMarker);
    skip = kPairMarker.size();
  }
  if (split == std::string_view::npos) return {data, {}, false};
  return {data.substr(0, split), data.substr(split + skip), true};
}

/// The whole compile step on a pair of descriptions held in one input, then
/// the check of the same pair.
inline Faults run_compile_step(std::string_view data) {
  const auto [line, train, has_train] = split_pair(data);
  Faults f;
  ScenarioModel m = detail::fresh_model();
  MemoryFolder folder = detail::folder_of(m.identity, line, has_train ? &train : nullptr);
  const ScenarioIdentity& id = m.identity;
  bool stamp_fault = false;
  std::string fatal_number;
  try {
    memorizza_percorso(m, 1, folder);
  } catch (const FatalError& fatal) {
    fatal_number = fatal.number();
    // A place the stamps need already taken: a shown fault, not a crash.
    detail::expect(f, fatal.number() == "1250" || fatal.number() == "1251",
                   "the compile step ended with fatal error " + fatal.number());
    detail::expect(f, m.has_track(), "a stamp fault without a track");
    stamp_fault = true;
  }

  detail::check_parsed(f, m, folder, has_train, true);
  detail::check_without_points(f, line, has_train ? &train : nullptr, m);
  if (has_train) {
    detail::check_pair(f, line, train, m, stamp_fault ? std::optional<int>(std::stoi(fatal_number)) : std::nullopt);
  }
  const bool written = m.has_track() && !stamp_fault;
  for (const std::string& name : {id.line_image_file(), id.profile_file(), id.track_file()}) {
    detail::expect(
        f, folder.exists(name) == written,
        name + (written ? " was not written" : " was written") + " (error code " + std::to_string(m.error_code) + ")");
  }
  if (written) {
    const std::size_t track_bytes = folder.read(id.track_file())->size();
    detail::expect(f, track_bytes == m.track.size() * kTrackRecordSize,
                   "track file of " + std::to_string(track_bytes) + " bytes");
    detail::expect(f, m.header[kLineEntry].word1 == kProfileFormatStamp && m.cell(1).word1 == kTrackFormatStamp,
                   "format stamps missing after a clean compile step");
    detail::check_written_files(f, m, folder);
  }
  return f;
}

/// One of the three binary files, chosen by the first byte, read back by the
/// decoder. A file it accepts must be exactly what the writer makes of the
/// decoded value; a file it refuses is named, with an offset inside the file.
inline Faults run_decoder(std::string_view data) {
  Faults f;
  if (data.empty()) return f;
  const int kind = static_cast<unsigned char>(data[0]) % 3;
  const std::string_view bytes = data.substr(1);
  const ScenarioIdentity id = embedded_identity();
  const std::string name = kind == 0 ? id.line_image_file() : kind == 1 ? id.profile_file() : id.track_file();
  try {
    std::string again;
    if (kind == 0) {
      const Grid grid = decode_line_image(bytes, name);
      detail::expect(
          f, grid.x.size() == grid.y.size() && grid.points() >= 1 && grid.points() <= kMaxGridPoints,
          "a line image of " + std::to_string(grid.x.size()) + " x and " + std::to_string(grid.y.size()) + " y values");
      again = encode_line_image(grid);
    } else if (kind == 1) {
      again = encode_profile(decode_profile(bytes, name));
    } else {
      const std::vector<TrackCell> track = decode_track(bytes, name);
      detail::expect(f, track.size() >= kMinTrackCells && track.size() <= kMaxTrackCells,
                     "a track of " + std::to_string(track.size()) + " cells");
      again = encode_track(track);
    }
    detail::expect(f, again == bytes, name + " accepted, but written back it differs");
  } catch (const DecodeError& refused) {
    const std::string what = refused.what();
    detail::expect(f, refused.file() == name && what.rfind(name + ": at offset ", 0) == 0,
                   "a refusal that does not name the file: " + what);
    detail::expect(f, refused.offset() <= bytes.size(),
                   "a refusal at offset " + std::to_string(refused.offset()) + " of a file of " +
                       std::to_string(bytes.size()) + " bytes");
    detail::expect(f, what.find('\n') == std::string::npos, "a refusal of more than one line");
  }
  return f;
}

/// Where the three files of a picture input part: line image, profile, track.
inline constexpr std::string_view kFileMarker = "\n%%%% file %%%%\n";

namespace detail {

/// The input cut at each marker into `parts` pieces (the last takes the rest);
/// pieces that are not there are empty.
inline std::vector<std::string_view> split_files(std::string_view data, std::size_t parts) {
  std::vector<std::string_view> pieces;
  while (pieces.size() + 1 < parts) {
    const std::size_t at = data.find(kFileMarker);
    if (at == std::string_view::npos) break;
    pieces.push_back(data.substr(0, at));
    data.remove_prefix(at + kFileMarker.size());
  }
  pieces.push_back(data);
  pieces.resize(parts);
  return pieces;
}

inline bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; }

/// Every number in `text` (a run of digits, points and minus signs that holds a
/// digit; in an attribute, any such run) as svg_number writes it: an optional
/// minus, digits, at most one decimal, no exponent, no larger than `largest`.
inline void check_numbers(Faults& f, std::string_view text, double largest, bool attribute, const std::string& where) {
  for (std::size_t i = 0; i < text.size();) {
    if (!is_number_char(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && is_number_char(text[end])) ++end;
    const std::string token(text.substr(i, end - i));
    const bool exponent = end < text.size() && (text[end] == 'e' || text[end] == 'E') &&
                          token.find_first_of("0123456789") != std::string::npos;
    i = end;
    if (!attribute && token.find_first_of("0123456789") == std::string::npos) continue;
    std::size_t k = token[0] == '-' ? 1 : 0;
    const std::size_t digits = k;
    while (k < token.size() && token[k] >= '0' && token[k] <= '9') ++k;
    bool well_formed = k > digits && !exponent;
    if (well_formed && k < token.size()) {
      well_formed = token.size() == k + 2 && token[k] == '.' && token[k + 1] >= '0' && token[k + 1] <= '9';
    }
    const bool small = well_formed && std::abs(std::strtod(token.c_str(), nullptr)) <= largest;
    expect(f, well_formed && small, "the number '" + token + (exponent ? "e...'" : "'") + " in " + where);
  }
  if (attribute) {
    for (const char* word : {"nan", "inf", "NaN", "Inf"}) {
      expect(f, text.find(word) == std::string_view::npos, std::string("'") + word + "' in " + where);
    }
  }
}

/// True when `text` is well-formed UTF-8.
inline bool is_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80         ? 1
                               : (lead >> 5) == 6  ? 2
                               : (lead >> 4) == 14 ? 3
                               : (lead >> 3) == 30 ? 4
                                                   : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

/// The picture as a browser would take it: one XML document of UTF-8 text
/// with no control characters, every coordinate a plain number on the page,
/// and the texts it writes itself plain ASCII.
inline void check_picture(Faults& f, const std::string& svg) {
  expect(f, is_utf8(svg), "the picture is not UTF-8");
  expect(f, svg.rfind("<?xml", 0) == 0 && svg.size() >= 7 && svg.compare(svg.size() - 7, 7, "</svg>\n") == 0,
         "the picture is not one whole document");
  // XML allows tab, line feed and carriage return (a name of the file may hold them); no other control.
  expect(
      f,
      std::none_of(svg.begin(), svg.end(),
                   [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t' && c != '\r'; }),
      "a control character in the picture");
  constexpr double kLargestOnPage = 1e6;  // pixels
  constexpr double kLargestInText = 1e12;
  for (std::size_t at = svg.find("=\""); at != std::string::npos; at = svg.find("=\"", at + 1)) {
    std::size_t name = at;
    while (name > 0 && svg[name - 1] != ' ') --name;
    const std::string attribute = svg.substr(name, at - name);
    const std::size_t end = svg.find('"', at + 2);
    if (end == std::string::npos) break;
    static const std::vector<std::string> kNumeric = {
        "x", "y", "width", "height", "cx", "cy", "r", "x1", "y1", "x2", "y2", "d", "points", "transform", "viewBox"};
    if (std::find(kNumeric.begin(), kNumeric.end(), attribute) != kNumeric.end()) {
      check_numbers(f, std::string_view(svg).substr(at + 2, end - at - 2), kLargestOnPage, true,
                    "attribute " + attribute);
    }
  }
  // Texts the picture writes itself; the names of stations and line are the file's.
  for (std::size_t open = svg.find("<text"); open != std::string::npos; open = svg.find("<text", open + 1)) {
    const std::size_t close = svg.find('>', open);
    const std::size_t end = svg.find("</text>", open);
    if (close == std::string::npos || end == std::string::npos) break;
    const std::string_view tag = std::string_view(svg).substr(open, close - open);
    if (tag.find("id=\"title\"") != std::string_view::npos || tag.find("class=\"station-") != std::string_view::npos) {
      continue;
    }
    const std::string_view text = std::string_view(svg).substr(close + 1, end - close - 1);
    expect(f, std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; }),
           "a text the picture writes itself holds more than printable ASCII");
    check_numbers(f, text, kLargestInText, false, "a text");
  }
}

}  // namespace detail

/// The three files of a scenario in one input, decoded as `plot` reads them,
/// and drawn. A file the decoder refuses ends the run. Whatever it accepts must
/// give one well-formed picture, the same each time it is drawn, even a grid
/// that `plot` itself refuses (check_route_coordinates): the drawing is used on
/// models made in memory too.
inline Faults run_picture(std::string_view data) {
  Faults f;
  const std::vector<std::string_view> files = detail::split_files(data, 3);
  ScenarioFiles scenario;
  try {
    scenario.grid = decode_line_image(files[0], "Fuzz_linea.dat");
    scenario.header = decode_profile(files[1], "Fuzz_1.sim");
    scenario.track = decode_track(files[2], "Fuzz_1.dat");
  } catch (const DecodeError&) {
    return f;
  }
  try {
    check_route_coordinates(scenario.grid, "Fuzz_linea.dat");
  } catch (const DecodeError& refused) {
    detail::expect(f, std::string(refused.what()).find("Fuzz_linea.dat: at offset ") == 0,
                   std::string("a refusal that does not name the file: ") + refused.what());
  }
  const std::string svg = render_route_svg(scenario);
  detail::check_picture(f, svg);
  detail::expect(f, render_route_svg(scenario) == svg, "two drawings of the same files differ");
  return f;
}

/// What a libFuzzer entry point does with the outcome: a broken property is a
/// crash, so that the fuzzer keeps the input.
inline int report(const Faults& faults) {
  if (faults.empty()) return 0;
  for (const std::string& fault : faults) std::fprintf(stderr, "broken: %s\n", fault.c_str());
  std::abort();
}

inline std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace sb::fuzz
