#pragma once
// What the decompiler's fuzz target runs on one input, shared by the libFuzzer
// entry point and the replay test. The input holds three files: two
// little-endian 32-bit lengths, then the line image, the profile and the track
// (lengths beyond the input are cut to what is there). Whatever the bytes,
// the decompiler refuses with a one-line reason or returns texts that compile
// back to exactly those bytes; nothing escapes it. Files that decode are also
// compared with the embedded scenario, as `diff` does: one line per
// difference, and none only when the files are the same.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "compiler/compile_step.h"
#include "decompiler/decompile.h"
#include "fuzz/fuzz_harness.h"
#include "model/fatal_error.h"
#include "model/model.h"
#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "views/difference_report.h"

namespace sb::fuzz {

/// The three files of a decompiler input.
struct ScenarioFiles {
  std::string_view line_image;
  std::string_view profile;
  std::string_view track;
};

inline std::uint32_t length_at(std::string_view data, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= std::uint32_t{static_cast<unsigned char>(data[at + i])} << (8 * i);
  return v;
}

inline ScenarioFiles split_files(std::string_view data) {
  if (data.size() < 8) return {};
  const std::size_t first = length_at(data, 0);
  const std::size_t second = length_at(data, 4);
  std::string_view rest = data.substr(8);
  ScenarioFiles files;
  files.line_image = rest.substr(0, first);
  rest.remove_prefix(files.line_image.size());
  files.profile = rest.substr(0, second);
  files.track = rest.substr(files.profile.size());
  return files;
}

/// The input a fuzzer would need to give these three files.
inline std::string join_files(std::string_view line_image, std::string_view profile, std::string_view track) {
  std::string out;
  for (std::size_t size : {line_image.size(), profile.size()}) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((size >> (8 * i)) & 0xFF);
  }
  return out.append(line_image).append(profile).append(track);
}

namespace detail {

/// The files the texts compile to, empty names for files not written.
inline ScenarioFiles compiled_again(const DecompiledScenario& s, const ScenarioIdentity& id, MemoryFolder& folder) {
  folder.replace(id.line_description_file(), s.line_description);
  folder.replace(id.train_description_file(), s.train_description);
  ScenarioModel m;
  m.identity = id;
  try {
    memorizza_percorso(m, 1, folder);
  } catch (const FatalError&) {
    return {};
  }
  const auto& files = folder.files();
  const auto view = [&](const std::string& name) {
    const auto it = files.find(name);
    return it == files.end() ? std::string_view() : std::string_view(it->second);
  };
  return {view(id.line_image_file()), view(id.profile_file()), view(id.track_file())};
}

/// The embedded scenario's three files, decoded.
inline const sb::ScenarioFiles& embedded_files() {
  static const sb::ScenarioFiles files = [] {
    const ScenarioIdentity id = embedded_identity();
    MemoryFolder folder;
    folder.replace(id.line_description_file(), embedded_line());
    folder.replace(id.train_description_file(), embedded_train());
    ScenarioModel m;
    m.identity = id;
    memorizza_percorso(m, 1, folder);
    return sb::ScenarioFiles{decode_line_image(*folder.read(id.line_image_file()), "line image"),
                             decode_profile(*folder.read(id.profile_file()), "profile"),
                             decode_track(*folder.read(id.track_file()), "track")};
  }();
  return files;
}

/// Compares the files, when they decode, with the embedded scenario.
inline void check_comparison(const ScenarioFiles& files, Faults& f) {
  sb::ScenarioFiles decoded;
  try {
    decoded = {decode_line_image(files.line_image, "line image"), decode_profile(files.profile, "profile"),
               decode_track(files.track, "track")};
  } catch (const DecodeError&) {
    return;
  }
  const sb::ScenarioFiles& embedded = embedded_files();
  try {
    const std::vector<ScenarioDifference> differences = compare_scenarios(embedded, decoded);
    const auto same_values = [](const GridHalf& a, const GridHalf& b) {
      return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const GridValue& x, const GridValue& y) {
        return x.kind == y.kind && std::memcmp(&x.value, &y.value, sizeof x.value) == 0;
      });
    };
    const bool same = embedded.header == decoded.header && embedded.track == decoded.track &&
                      same_values(embedded.grid.x, decoded.grid.x) && same_values(embedded.grid.y, decoded.grid.y);
    expect(f, differences.empty() == same, "the comparison calls different files the same, or the same different");
    for (const ScenarioDifference& d : differences) {
      expect(f, difference_text(d).find('\n') == std::string::npos, "a difference shown on more than one line");
    }
  } catch (...) {
    f.push_back("an exception escaped the comparison");
  }
}

}  // namespace detail

/// Decompiles the three files of the input under the embedded identity.
inline Faults run_decompile(std::string_view data) {
  Faults f;
  const ScenarioFiles files = split_files(data);
  const ScenarioIdentity id = embedded_identity();
  detail::check_comparison(files, f);
  Decompilation d;
  try {
    d = decompile_files(files.line_image, files.profile, files.track, id);
  } catch (...) {
    f.push_back("an exception escaped the decompiler");
    return f;
  }
  if (!d.ok()) {
    detail::expect(f, !d.refusal.empty(), "a refusal without a reason");
    detail::expect(f, d.refusal.find('\n') == std::string::npos, "a refusal of more than one line");
    // A refusal may quote the files; only its start says it was unforeseen.
    detail::expect(f, d.refusal.rfind(kUnforeseenRefusal, 0) != 0, "an unforeseen case: " + d.refusal);
    return f;
  }
  MemoryFolder folder;
  const ScenarioFiles again = detail::compiled_again(*d.scenario, id, folder);
  detail::expect(f,
                 again.line_image == files.line_image && again.profile == files.profile && again.track == files.track,
                 "texts were returned that do not compile back to the same bytes");
  const Decompilation second = decompile_files(again.line_image, again.profile, again.track, id);
  detail::expect(f,
                 second.ok() && second.scenario->line_description == d.scenario->line_description &&
                     second.scenario->train_description == d.scenario->train_description,
                 "decompiling the compile of the decompiled texts gives other texts");
  return f;
}

}  // namespace sb::fuzz
