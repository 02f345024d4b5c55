#pragma once
// What each fuzz target runs on one input, and the properties that must hold
// afterwards whatever the input was. The libFuzzer entry points and the replay
// test share these runs, so a kept input replays exactly as it was found.
//
// Every run returns the broken properties, one line each; an empty list means
// the input was handled. Only the failures an input may legitimately cause are
// caught (ReadFailure from the field reader, the stamp faults of the compile
// step, DecodeError from the decoder); anything else escapes and is a finding.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/folder.h"

namespace sb::fuzz {

using Faults = std::vector<std::string>;

/// Where a compile-step input that holds no 0x00 byte passes from the line
/// description to the train description (see split_pair).
inline constexpr std::string_view kPairMarker = "\n%%%% treno %%%%\n";
/// Where the three files of a picture input part: line image, profile, track.
inline constexpr std::string_view kFileMarker = "\n%%%% file %%%%\n";

/// The descriptions the targets hold fixed while the other one varies.
const std::string& embedded_line();
const std::string& embedded_train();

/// A sequence of field reads of the kinds the input chooses.
Faults run_field_reader(std::string_view data);
/// The line half on the input, with a fixed train after it, with the compile
/// flag set and without.
Faults run_line_description(std::string_view data);
/// The train half on the input, after the embedded line.
Faults run_train_description(std::string_view data);

/// The two descriptions of a compile-step input.
struct Pair {
  std::string_view line;
  std::string_view train;
  bool has_train = false;
};
/// Splits at the first 0x00 byte, or else at the first marker. Without either,
/// the whole input is the line description and the train description is missing.
Pair split_pair(std::string_view data);

/// The whole compile step on a pair of descriptions held in one input, then
/// the check of the same pair.
Faults run_compile_step(std::string_view data);
/// Any bytes as a line image, profile or track file.
Faults run_decoder(std::string_view data);
/// The three files of a scenario in one input, decoded as `plot` reads them, and drawn.
Faults run_picture(std::string_view data);

/// What a libFuzzer entry point does with the outcome: a broken property is a
/// crash, so that the fuzzer keeps the input.
int report(const Faults& faults);

inline std::string_view bytes_of(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// The checks the runs share, which the other harnesses and the tests use too.
namespace detail {

void expect(Faults& faults, bool holds, const std::string& what);
bool one_of(int value, std::initializer_list<int> set);

/// The model as `memorizza_dati` must leave it, whatever the descriptions held.
/// `train_given`: the folder held a train description. `post_pass`: the
/// compile step ran after the parse and may have replaced the code.
void check_parsed(Faults& f, const ScenarioModel& m, const Folder& folder, bool train_given, bool post_pass);

/// A model as the program makes one before the parsers run.
ScenarioModel fresh_model();

/// The picture as a browser would take it: one XML document of UTF-8 text
/// with no control characters, every coordinate a plain number on the page,
/// and the texts it writes itself plain ASCII.
void check_picture(Faults& f, const std::string& svg);

}  // namespace detail

}  // namespace sb::fuzz
