/*
 * Checks that two description texts compile back to given binary files. compare_compiled compiles
 * the texts into an in-memory folder and first compares the resulting model with the expected
 * track, header and grid, so that a difference can be named by its cell, entry or point and that
 * element's kind. Only when the models agree does it encode the expected model and compare those
 * bytes with the files the compile left in the folder, giving the first differing offset. Each
 * comparison stops at its first difference and returns it as one sentence.
 */
#include "decompiler/verification.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <sstream>
#include <tuple>
#include <type_traits>

#include "compiler/compile_step.h"
#include "format/binary_files.h"
#include "model/fatal_error.h"
#include "model/record_fields.h"
#include "platform/folder.h"

namespace sb::decompiler {
namespace {

// Falls back to the numeric type when cell_type_word has no word for it, so a type with no word
// still reads as "cell type N".
std::string cell_kind(std::uint8_t type) {
  const char* word = cell_type_word(type);
  return word != nullptr ? word : "cell type " + std::to_string(type);
}

// The six fixed indices are named outright. Any other entry is classed by content: all default
// means unused, text alone means indication board text, and anything else means station.
std::string entry_kind(std::size_t index, const HeaderEntry& e) {
  switch (index) {
    case kProgressiveThree: return "kilometric progressive three";
    case kProgressiveTwo: return "kilometric progressive two";
    case kProgressiveOne: return "kilometric progressive one";
    case kTrainEntry: return "braked mass, line length and coaches";
    case kLineEntry: return "backgrounds, line name and stamps";
    case kRepetitionEntry: return "repetition, train number, sand and clock";
    default: break;
  }
  HeaderEntry text_only;
  text_only.text = e.text;
  // Index 0 is a station slot only in name: it counts as unused unless it holds text alone. A
  // text-only entry 0 falls through to "indication board text".
  if (e == HeaderEntry{} || (index == 0 && e != text_only)) return "unused entry";
  return e == text_only ? "indication board text" : "station";
}

/// Lists the fields that differ, as "name expected A, texts give B".
class FieldDiff {
 public:
  // Called once per differing field by for_each_changed_field. Only the first call writes no "; "
  // separator, so the result reads as one line.
  template <typename T>
  void operator()(const char* name, const T& expected, const T& got) {
    out_ << (first_ ? "" : "; ") << name << " expected " << shown(expected) << ", the texts give " << shown(got);
    first_ = false;
  }
  std::string str() const { return out_.str(); }

 private:
  // Strings show only their byte length, which keeps long texts out of the message. Every other
  // value prints through a std::int64_t conversion.
  template <typename T>
  static std::string shown(const T& v) {
    if constexpr (std::is_same_v<T, std::string>)
      return "a text of " + std::to_string(v.size()) + " bytes";
    else
      return std::to_string(static_cast<std::int64_t>(v));
  }
  std::ostringstream out_;
  bool first_ = true;
};

// A size mismatch is reported before any cell, since the indices would no longer line up. After
// that only the first differing cell is reported, named by the expected cell's kind.
std::optional<std::string> compare_track(const std::vector<TrackCell>& expected, const std::vector<TrackCell>& got) {
  if (expected.size() != got.size()) {
    return "the texts give a track of " + std::to_string(got.size()) + " cells, not " + std::to_string(expected.size());
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TrackCell& e = expected[i];
    const TrackCell& g = got[i];
    if (e == g) continue;
    FieldDiff d;
    for_each_changed_field(e, g, d);
    return "track cell " + std::to_string(i) + " (" + cell_kind(e.type) + ") differs: " + d.str();
  }
  return std::nullopt;
}

// Reads `got` at every index of `expected`, so `got` must have at least as many entries.
std::optional<std::string> compare_header(const ScenarioHeader& expected, const ScenarioHeader& got) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const HeaderEntry& e = expected[i];
    const HeaderEntry& g = got[i];
    if (e == g) continue;
    FieldDiff d;
    for_each_changed_field(e, g, d);
    return "profile entry " + std::to_string(i) + " (" + entry_kind(i, e) + ") differs: " + d.str();
  }
  return std::nullopt;
}

// Compares the 64-bit patterns rather than using ==. As a result a NaN matches the same NaN, and
// 0.0 and -0.0 count as different values.
bool same_value(const GridValue& a, const GridValue& b) {
  return a.kind == b.kind && std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value);
}

std::string value_shown(const GridValue& v) {
  if (v.kind == ValueKind::kEmpty) return "empty";
  std::ostringstream out;
  // 17 significant digits keep values that differ only in their last digits from printing alike.
  out.precision(17);
  out << (v.kind == ValueKind::kWhole ? "whole " : "real ") << v.value;
  return out.str();
}

// Checks point counts first, then x before y at each point, and returns the first mismatch.
std::optional<std::string> compare_grid(const Grid& expected, const Grid& got) {
  if (expected.points() != got.points()) {
    return "the texts give a route plan of " + std::to_string(got.points()) + " points, not " +
           std::to_string(expected.points());
  }
  if (expected.x == got.x && expected.y == got.y) return std::nullopt;  // the same bytes
  for (std::size_t i = 0; i < expected.points(); ++i) {
    for (const auto& [name, e, g] :
         {std::tuple{"x", expected.x[i], got.x[i]}, std::tuple{"y", expected.y[i], got.y[i]}}) {
      if (same_value(e, g)) continue;
      return "line image point " + std::to_string(i) + " (route plan, " + name + ") differs: expected " +
             value_shown(e) + ", the texts give " + value_shown(g);
    }
  }
  return std::nullopt;
}

/// The first byte where `got` leaves `expected`, for differences the
/// comparisons above cannot see.
std::optional<std::string> compare_bytes(const std::string& name, const std::string& expected, const std::string& got) {
  // Equal strings give nothing. Otherwise the offset is the first unequal byte, or the shorter
  // length when one string is a prefix of the other: "abc" against "ab" gives offset 2.
  if (expected == got) return std::nullopt;
  std::size_t i = 0;
  while (i < expected.size() && i < got.size() && expected[i] == got[i]) ++i;
  return name + " differs at offset " + std::to_string(i);
}

/// compare_bytes for a line image, read from the grid as it is held rather than
/// encoded into a copy of some 20 MB.
std::optional<std::string> compare_line_image(const std::string& name, const Grid& expected, const std::string& got) {
  // `same` counts the bytes of `got` matched so far. `parted` latches at the first mismatch, and
  // every later piece is ignored.
  std::size_t same = 0;
  bool parted = false;
  encode_line_image(expected, [&](std::string_view piece) {
    if (parted) return;
    // Clamping the start keeps substr from throwing once `got` is used up; the view is then just
    // empty or short.
    const std::string_view there = std::string_view(got).substr(std::min(same, got.size()), piece.size());
    // Whole-piece equality skips the byte scan. For piece "abcd" against "abx", the scan stops at
    // i = 2, adds 2 to `same` and marks the split.
    std::size_t i = there == piece ? piece.size() : 0;
    while (i < there.size() && piece[i] == there[i]) ++i;
    same += i;
    parted = i < piece.size();
  });
  // A `got` longer than the encoding ends with `parted` false but `same` short, so the offset
  // reported is the encoding's length.
  if (!parted && same == got.size()) return std::nullopt;
  return name + " differs at offset " + std::to_string(same);
}

}  // namespace

std::optional<std::string> compare_compiled(const std::string& line_text, const std::string& train_text,
                                            const ScenarioIdentity& identity, const ExpectedFiles& expected) {
  MemoryFolder folder = descriptions_in_memory(identity, line_text, train_text);
  ScenarioModel m;
  m.identity = identity;
  try {
    memorizza_percorso(m, 1, folder);
  } catch (const FatalError& fatal) {
    // The compile's fatal message is passed on as the reason.
    return "the texts end their compile with" + std::string(fatal.what());
  }
  if (!m.has_track()) return "the texts give no track (error code " + std::to_string(m.error_code) + ")";
  // The models are compared in the order track, header, grid, so that a difference is named by its
  // element before any byte offset is reached.
  if (auto d = compare_track(expected.track, m.track)) return d;
  if (auto d = compare_header(expected.header, m.header)) return d;
  if (auto d = compare_grid(expected.grid, m.grid)) return d;
  // The models agree; the bytes must too.
  static const std::string kNone;
  // Returns a reference into the folder's map, so the compiled files are not copied for
  // comparison.
  const auto file = [&](const std::string& name) -> const std::string& {
    const auto it = folder.files().find(name);
    return it == folder.files().end() ? kNone : it->second;
  };
  if (auto d = compare_bytes(identity.track_file(), encode_track(expected.track), file(identity.track_file())))
    return d;
  if (auto d = compare_bytes(identity.profile_file(), encode_profile(expected.header), file(identity.profile_file()))) {
    return d;
  }
  // The line image comes last and is compared as it is encoded, without building a whole copy.
  return compare_line_image(identity.line_image_file(), expected.grid, file(identity.line_image_file()));
}

}  // namespace sb::decompiler
