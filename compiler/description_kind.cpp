/*
 * Guesses whether a text is a line or a train description from the keywords that open its lines,
 * and phrases the message for a pair given in the wrong order. Each line's first field is trimmed,
 * lower-cased and matched by prefix against two keyword lists. One list matching alone decides the
 * kind.
 */
#include "compiler/description_kind.h"

#include <algorithm>
#include <array>

#include "text/windows1252.h"

namespace sb {
namespace {

/// The first field of a line, lower case, without its blanks around it.
std::string first_field(std::string_view line) {
  // Only the text before the first comma counts; for example, '  Pendenza , 3' yields 'pendenza'.
  line = line.substr(0, line.find(','));
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::size_t end = line.find_last_not_of(" \t");
  return lower_cp1252(line.substr(start, end - start + 1));
}

bool starts_with_any(const std::string& field, const auto& words) {
  for (std::string_view word : words) {
    // This is a prefix test, so any field that starts with a keyword counts for it.
    if (field.compare(0, word.size(), word) == 0) return true;
  }
  return false;
}

}  // namespace

DescriptionKind description_kind(std::string_view text) {
  static constexpr std::array<std::string_view, 6> kLineWords = {"lunghezza percorso", "pendenza",     "curva",
                                                                 "montagna",           "indicatori_v", "cartello"};
  static constexpr std::array<std::string_view, 10> kTrainWords = {
      "stazione", "segnale", "rallentamento",  "abbattimento",
      "orologio", "sabbia",  "numero vetture", "percentuale massa frenata",
      "velocit",  "aderenza"};
  bool line_words = false;
  bool train_words = false;
  std::size_t start = 0;
  // Pieces are split at each CR or LF, and a CRLF leaves an empty piece between them, which the
  // empty-field test skips. The condition start <= size lets a last line without a newline be
  // read.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string field = first_field(text.substr(start, end - start));
    if (!field.empty()) {
      line_words = line_words || starts_with_any(field, kLineWords);
      train_words = train_words || starts_with_any(field, kTrainWords);
    }
    start = end + 1;
  }
  // A text with words from both lists, or from neither, stays kUnknown, so a mixed file never
  // counts as swapped.
  if (line_words && !train_words) return DescriptionKind::kLine;
  if (train_words && !line_words) return DescriptionKind::kTrain;
  return DescriptionKind::kUnknown;
}

std::optional<std::string> swapped_descriptions(std::string_view line_text, std::string_view train_text,
                                                const std::string& line_file, const std::string& train_file) {
  const bool first_is_train = description_kind(line_text) == DescriptionKind::kTrain;
  const bool second_is_line = description_kind(train_text) == DescriptionKind::kLine;
  const std::string order = ": give the line description first, then the train description";
  if (first_is_train && second_is_line) {
    return "the first file, '" + line_file + "', looks like a train description and the second, '" + train_file +
           "', like a line description" + order;
  }
  if (first_is_train) return "the first file, '" + line_file + "', looks like a train description" + order;
  if (second_is_line) return "the second file, '" + train_file + "', looks like a line description" + order;
  return std::nullopt;
}

}  // namespace sb
