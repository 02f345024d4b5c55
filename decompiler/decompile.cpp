#include "decompiler/decompile.h"

#include <new>

#include "decompiler/description_text.h"
#include "decompiler/recovery.h"
#include "decompiler/refusal.h"
#include "decompiler/scenario_frame.h"
#include "decompiler/verification.h"

namespace sb {
namespace {

/// Refusals are one line.
Decompilation refused(std::string reason) {
  // A message that spans lines, whether from an exception or from verify, is joined with blanks.
  for (char& c : reason) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return {std::nullopt, std::move(reason)};
}

DecompiledScenario texts_of(const Grid& grid, const ScenarioHeader& header, const std::vector<TrackCell>& track,
                            const ScenarioIdentity& identity) {
  const decompiler::ScenarioFrame frame = decompiler::check_frame(grid, header, track, identity);
  const decompiler::Description d = decompiler::recover(frame, grid, header);
  DecompiledScenario texts{decompiler::line_text(d, identity), decompiler::train_text(d, identity),
                           std::vector<UnknownValue>(d.unknown.begin(), d.unknown.end())};
  return texts;
}

}  // namespace

Decompilation decompile(const Grid& grid, const ScenarioHeader& header, const std::vector<TrackCell>& track,
                        const ScenarioIdentity& identity) {
  try {
    DecompiledScenario texts = texts_of(grid, header, track, identity);
    if (auto difference = verify(texts, grid, header, track, identity)) return refused(std::move(*difference));
    return {std::move(texts), {}};
  } catch (const decompiler::Refusal& refusal) {
    return refused(refusal.what());
  } catch (const std::bad_alloc&) {
    return refused("not enough memory to decompile these files");
  } catch (const std::exception& failure) {
    // A case the readings above did not foresee: refused, never half-done.
    return refused(std::string(kUnforeseenRefusal) + failure.what());
  }
}

Decompilation decompile_files(std::string_view line_image, std::string_view profile, std::string_view track,
                              const ScenarioIdentity& identity) {
  try {
    const Grid grid = decode_line_image(line_image, identity.line_image_file());
    const ScenarioHeader header = decode_profile(profile, identity.profile_file());
    const std::vector<TrackCell> cells = decode_track(track, identity.track_file());
    return decompile(grid, header, cells, identity);
  } catch (const DecodeError& error) {
    return refused(error.what());
  }
}

std::optional<std::string> verify(const DecompiledScenario& texts, const Grid& grid, const ScenarioHeader& header,
                                  const std::vector<TrackCell>& track, const ScenarioIdentity& identity) {
  return decompiler::compare_compiled(texts.line_description, texts.train_description, identity,
                                      decompiler::ExpectedFiles{grid, header, track});
}

}  // namespace sb
