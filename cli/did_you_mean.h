#pragma once
// "did you mean": the nearest of the names a command line knows to a word
// that it does not.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

/// The number of single-letter insertions, deletions, replacements and swaps
/// of two neighbours that turn `a` into `b` (so "compiel" is 1 from "compile").
std::size_t typing_distance(std::string_view a, std::string_view b);

/// The candidate nearest to `word`, when it lies at most two such edits away
/// and fewer than the word has letters (so that a short word does not match
/// any other short word); the first of equals.
std::optional<std::string> nearest_name(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace sb
