#pragma once
// Which of the two descriptions a text looks like, by the keywords its lines
// start with: to notice a line and a train description given the wrong way round.

#include <optional>
#include <string>
#include <string_view>

namespace sb {

enum class DescriptionKind { kUnknown, kLine, kTrain };

/// kLine when the text has lines of line keywords (`lunghezza percorso`,
/// `pendenza`, `curva…`, …) and none of train keywords (`stazione`,
/// `segnale`, `orologio`, …); kTrain the other way round; kUnknown otherwise.
DescriptionKind description_kind(std::string_view text);

/// "the first file, 'B_1-.txt', looks like a train description …" when the
/// texts look given the wrong way round; nothing when they do not.
std::optional<std::string> swapped_descriptions(std::string_view line_text, std::string_view train_text,
                                                const std::string& line_file, const std::string& train_file);

}  // namespace sb
