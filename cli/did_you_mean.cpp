/*
 * Computes the optimal string alignment distance with a full table and uses it to pick, among
 * known names, the one nearest to a mistyped word.
 */
#include "cli/did_you_mean.h"

#include <algorithm>

namespace sb {

std::size_t typing_distance(std::string_view a, std::string_view b) {
  // Optimal string alignment: Levenshtein with the swap of two neighbours
  // counted as one edit, the commonest slip of a typist.
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  // d[i][j] is the distance between the first i letters of a and the first j of b; row and column
  // zero count pure deletions and insertions.
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // A swap of neighbours costs one from the cell two back diagonally, so "compiel" to
      // "compile" is 1, not the 2 of plain Levenshtein.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[n][m];
}

std::optional<std::string> nearest_name(std::string_view word, const std::vector<std::string>& candidates) {
  constexpr std::size_t kFarthest = 2;
  std::optional<std::string> best;
  std::size_t best_distance = kFarthest + 1;
  for (const std::string& candidate : candidates) {
    const std::size_t distance = typing_distance(word, candidate);
    // Strict less keeps the first of equals; the word-length test refuses "ab" for "xy", whose
    // distance 2 is not below 2.
    if (distance < best_distance && distance < word.size()) {
      best = candidate;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace sb
