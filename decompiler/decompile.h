#pragma once
// The decompiler: from the three binary files of a scenario back to a line
// description and a train description that compile to the very same bytes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decompiler/unknown_value.h"
#include "format/binary_decoder.h"
#include "model/model.h"
#include "model/scenario_identity.h"

namespace sb {

/// Two description texts (Windows-1252, CR LF line ends) and the kinds of
/// values they carry a canonical choice for, in the order of UnknownValue.
struct DecompiledScenario {
  std::string line_description;
  std::string train_description;
  std::vector<UnknownValue> unknown;
};

/// How a refusal begins when the decompiler met a case its readings did not
/// foresee: a fault of the decompiler rather than of the files.
inline constexpr std::string_view kUnforeseenRefusal = "internal fault of the decompiler: ";

/// Either the texts or a one-line reason why there are none.
struct Decompilation {
  std::optional<DecompiledScenario> scenario;
  std::string refusal;  ///< empty when `scenario` is set

  bool ok() const { return scenario.has_value(); }
};

/// Decompiles the grid of the line image file, the header of the profile file
/// and the track of the track file, built under `identity`. The texts are
/// returned only once they have compiled back, in memory, to the same bytes.
Decompilation decompile(const Grid& grid, const ScenarioHeader& header, const std::vector<TrackCell>& track,
                        const ScenarioIdentity& identity);

/// The same from the bytes of the three files; a file that does not decode is
/// refused with the decoder's message.
Decompilation decompile_files(std::string_view line_image, std::string_view profile, std::string_view track,
                              const ScenarioIdentity& identity);

/// Nothing when the texts compile under `identity` to exactly these files;
/// otherwise one line naming the first differing cell, header entry or grid
/// point and the kind of content it holds.
std::optional<std::string> verify(const DecompiledScenario& texts, const Grid& grid, const ScenarioHeader& header,
                                  const std::vector<TrackCell>& track, const ScenarioIdentity& identity);

}  // namespace sb
