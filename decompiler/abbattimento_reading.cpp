#include "decompiler/abbattimento_reading.h"

#include <string>

#include "compiler/signalling_post_pass.h"
#include "decompiler/refusal.h"

namespace sb::decompiler {

std::vector<AbbattimentoLine> read_abbattimento(const std::vector<TrackCell>& track, std::int64_t upper,
                                                std::set<UnknownValue>& unknown) {
  std::vector<AbbattimentoLine> lines;
  for (std::size_t c = 0; c < track.size(); ++c) {
    const TrackCell& cell = track[c];
    if (cell.type != kAbbattimento && cell.type != kAbbattimentoNoValue) continue;
    const auto at = static_cast<std::int64_t>(c);
    require(at <= upper - 2, "the abbattimento point in track cell " + std::to_string(c) +
                                 " lies beyond the last position a point may have");
    if (cell.type == kAbbattimentoNoValue) {
      // Any value of 0 or below.
      lines.push_back({cell_start(at), 0, "value written 0: a point without one keeps no value"});
      unknown.insert(UnknownValue::kAbbattimentoValue);
      continue;
    }
    // Only the low 16 bits are stored, of a value that was above 0.
    lines.push_back({cell_start(at), cell.word1 > 0 ? cell.word1 : std::int64_t{cell.word1} + 65536, ""});
    // The post-pass caps a point before a signal near a warning to 180.
    if (cell.word1 == kPostPassPointValue) {
      lines.back().canonical = "value written 180: the signalling pass lowers a higher one to 180";
      unknown.insert(UnknownValue::kAbbattimentoValue);
    }
  }
  return lines;
}

}  // namespace sb::decompiler
