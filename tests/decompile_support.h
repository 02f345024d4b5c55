#pragma once
// Helpers for the decompiler's tests, benchmarks and fuzz target: compiling a
// pair of descriptions to the three files in memory, and checking a round trip
// independently of the decompiler's own verification.

#include <optional>
#include <string>

#include "compiler/compile_step.h"
#include "decompiler/decompile.h"
#include "model/fatal_error.h"
#include "model/model.h"
#include "model/scenario_identity.h"
#include "platform/folder.h"
#include "views/difference_report.h"

namespace sb::test {

/// The three files a compile writes, and the fault it recorded.
struct CompiledFiles {
  std::string line_image;
  std::string profile;
  std::string track;
  int error_code = 0;
};

/// Compiles the two texts in memory; nothing when no file is written (no track,
/// or a stamp fault that ends the build).
inline std::optional<CompiledFiles> compile_files(const std::string& line, const std::string& train,
                                                  const ScenarioIdentity& id) {
  MemoryFolder folder = descriptions_in_memory(id, line, train);
  ScenarioModel m;
  m.identity = id;
  try {
    memorizza_percorso(m, 1, folder);
  } catch (const FatalError&) {
    return std::nullopt;
  }
  if (!folder.exists(id.track_file())) return std::nullopt;
  return CompiledFiles{*folder.read(id.line_image_file()), *folder.read(id.profile_file()),
                       *folder.read(id.track_file()), m.error_code};
}

/// What `diff` says of two compiles, one line each; for a round trip's failure message.
inline std::string explained(const CompiledFiles& expected, const CompiledFiles& got) {
  try {
    const auto decoded = [](const CompiledFiles& f) {
      return ScenarioFiles{decode_line_image(f.line_image, "line image"), decode_profile(f.profile, "profile"),
                           decode_track(f.track, "track")};
    };
    std::string text;
    for (const ScenarioDifference& d : compare_scenarios(decoded(expected), decoded(got))) {
      text += "\n  " + difference_text(d);
    }
    return text;
  } catch (const DecodeError& e) {
    return std::string("\n  ") + e.what();
  }
}

inline Decompilation decompile(const CompiledFiles& files, const ScenarioIdentity& id) {
  return decompile_files(files.line_image, files.profile, files.track, id);
}

/// What is wrong with a decompilation of `files`, checked from the outside:
/// the texts compile to the same bytes, and decompiling that compile gives the
/// same texts. Empty when nothing is.
inline std::string round_trip_fault(const CompiledFiles& files, const Decompilation& d, const ScenarioIdentity& id) {
  if (!d.ok()) return "refused: " + d.refusal;
  const DecompiledScenario& s = *d.scenario;
  const auto again = compile_files(s.line_description, s.train_description, id);
  if (!again) return "the decompiled texts write no files";
  if (again->line_image != files.line_image) return "the line image differs:" + explained(files, *again);
  if (again->profile != files.profile) return "the profile differs:" + explained(files, *again);
  if (again->track != files.track) return "the track differs:" + explained(files, *again);
  const Decompilation second = decompile(*again, id);
  if (!second.ok()) return "the second decompilation is refused: " + second.refusal;
  if (second.scenario->line_description != s.line_description ||
      second.scenario->train_description != s.train_description) {
    return "decompiling the compile of the decompiled texts gives other texts";
  }
  return {};
}

}  // namespace sb::test
