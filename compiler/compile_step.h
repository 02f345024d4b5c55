#pragma once
// `memorizza_percorso`: the compile step of a build.

#include <cstdint>
#include <string_view>

#include "compiler/description_parser.h"
#include "compiler/provenance.h"
#include "model/model.h"
#include "platform/folder.h"

namespace sb {

/// Format stamps checked and written after the post-pass.
inline constexpr std::int16_t kProfileFormatStamp = 610;
inline constexpr std::int16_t kTrackFormatStamp = 5121;

/// Compiles the two descriptions in `folder` into `model` (deleting them),
/// completes the signalling, stamps the format and competition codes and
/// writes the binary files. `j` is the compile flag: not 0 builds the route
/// plan and writes the line image file. A stamp place already taken ends the
/// build through `errore` (FatalError) before any binary file is written.
/// With `provenance`, also records which line of the descriptions made what.
void memorizza_percorso(ScenarioModel& model, std::int32_t j, Folder& folder, Provenance* provenance = nullptr);
void memorizza_percorso(ScenarioModel& model, std::int32_t j, Folder& folder, BuildRecord record);

/// The same build up to the binary files, which it does not write: for the
/// views that only look at the model (a check, a preview).
void build_scenario(ScenarioModel& model, std::int32_t j, Folder& folder, BuildRecord record = {});

/// Two description texts in memory under the file names of `identity`: what
/// a build reads when the descriptions on disk must not be touched (the
/// parsers delete what they read) or are not on disk at all.
MemoryFolder descriptions_in_memory(const ScenarioIdentity& identity, std::string_view line_text,
                                    std::string_view train_text);

/// The last step of a build: the format stamps (fatal 1250 when a place is
/// taken) and the competition codes (fatal 1251).
void stamp_scenario(ScenarioModel& model);

}  // namespace sb
