#pragma once
// Suggestions a diagnostic offers: the keyword a misspelt word was meant to
// be, the nearest values a rule accepts, the nearest free cells.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/model.h"

namespace sb {

/// Edits between two words: insertions, deletions, substitutions and swaps of
/// two neighbouring letters, each counting one.
int edit_distance(std::string_view a, std::string_view b);

/// The keyword of `file` that `word` (a keyword field as written) is most
/// likely a misspelling of: two edits or fewer away, letter case ignored; no
/// keyword for a word too far from every keyword, or as near to two.
std::optional<std::string> nearest_keyword(std::string_view word, DescriptionFile file);

/// The two multiples of `step` on either side of `value`, which is not one.
struct NearestMultiples {
  std::int64_t below = 0;
  std::int64_t above = 0;
};
NearestMultiples nearest_multiples(std::int64_t value, std::int64_t step);

/// The nearest free cells before and after `cell` of the model's track; none
/// where the track has none.
struct NearestFreeCells {
  std::optional<std::int64_t> before;
  std::optional<std::int64_t> after;
};
NearestFreeCells nearest_free_cells(const ScenarioModel& model, std::int64_t cell);

}  // namespace sb
