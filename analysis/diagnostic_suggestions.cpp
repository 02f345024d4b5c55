#include "analysis/diagnostic_suggestions.h"

#include <algorithm>
#include <vector>

#include "analysis/keyword_guide.h"
#include "model/track.h"
#include "text/windows1252.h"

namespace sb {
namespace {

/// Further than this, a word is taken for something else than a keyword.
constexpr int kFarthestMisspelling = 2;
/// Shorter words are too near to too many keywords to suggest one.
constexpr std::size_t kShortestMisspelling = 4;

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

int edit_distance(std::string_view a, std::string_view b) {
  // Optimal string alignment: a swap of two neighbours is one edit.
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

std::optional<std::string> nearest_keyword(std::string_view word, DescriptionFile file) {
  const std::string lower = lower_cp1252(trimmed(word));
  if (lower.size() < kShortestMisspelling) return std::nullopt;
  int best = kFarthestMisspelling + 1;
  std::optional<std::string> found;
  bool tie = false;
  for (const KeywordGuide& guide : keyword_guides()) {
    // A curve keyword needs its side and class, which a misspelling does not tell.
    if (guide.file != file || guide.keyword == "curva") continue;
    const int distance = edit_distance(lower, guide.keyword);
    if (distance < best) {
      best = distance;
      found = std::string(guide.keyword);
      tie = false;
    } else if (distance == best && found != guide.keyword) {
      tie = true;
    }
  }
  if (tie || best == 0) return std::nullopt;
  return found;
}

NearestMultiples nearest_multiples(std::int64_t value, std::int64_t step) {
  std::int64_t below = value / step * step;
  if (below > value) below -= step;  // division rounds toward zero
  return {below, below + step};
}

NearestFreeCells nearest_free_cells(const ScenarioModel& model, std::int64_t cell) {
  NearestFreeCells found;
  for (std::int64_t c = cell - 1; c >= 0 && model.in_track(c); --c) {
    if (is_free(model.cell(c))) {
      found.before = c;
      break;
    }
  }
  for (std::int64_t c = cell + 1; model.in_track(c); ++c) {
    if (is_free(model.cell(c))) {
      found.after = c;
      break;
    }
  }
  return found;
}

}  // namespace sb
