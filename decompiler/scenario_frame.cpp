/*
 * Checks that a grid, a header and a track belong to one compile under the given identity, and
 * derives the frame sizes from the grid. The route length is the grid's point count minus one, and
 * the track's upper index follows from it. The checks run in a fixed order: sizes, identity texts,
 * format stamps, competition codes. The first that fails throws a Refusal naming the entry and the
 * values. On success the frame holds a copy of the track with cell 1's two stamped words zeroed.
 */
#include "decompiler/scenario_frame.h"

#include "compiler/competition_codes.h"
#include "compiler/compile_step.h"
#include "decompiler/refusal.h"
#include "model/rounding.h"

namespace sb::decompiler {
namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Entries 85 and 86 must hold exactly the identity's line name and train number as text.
void check_identity(const ScenarioHeader& header, const ScenarioIdentity& identity) {
  const std::string& line = header[kLineEntry].text;
  const std::string& train = header[kRepetitionEntry].text;
  require(line == identity.line_name, "profile entry 85 names the line " + quoted(line) + ", not " +
                                          quoted(identity.line_name) + ": the files belong to another identity");
  require(train == identity.train_number, "profile entry 86 names the train " + quoted(train) + ", not " +
                                              quoted(identity.train_number) + ": the files belong to another identity");
}

void check_stamps(const ScenarioHeader& header, const TrackCell& first) {
  require(header[kLineEntry].word1 == kProfileFormatStamp,
          "profile entry 85 carries format stamp " + std::to_string(header[kLineEntry].word1) + ", not " +
              std::to_string(kProfileFormatStamp) + ": not a profile file of this compiler");
  require(first.word1 == kTrackFormatStamp, "track cell 1 carries format stamp " + std::to_string(first.word1) +
                                                ", not " + std::to_string(kTrackFormatStamp) +
                                                ": not a track file of this compiler");
}

/// Both codes are sums over the identity alone: recomputed, they must match.
void check_codes(const ScenarioHeader& header, const TrackCell& first) {
  // A fresh model with only the two identity texts set. Since the codes depend on nothing else,
  // computing them on it repeats what the compiler wrote.
  ScenarioModel keyed;
  keyed.header[kLineEntry].text = header[kLineEntry].text;
  keyed.header[kRepetitionEntry].text = header[kRepetitionEntry].text;
  const std::int32_t weighted = codice_gara_st(keyed);
  const std::int16_t plain = codice_gara_og(keyed);
  const std::string why = ": the identity was changed, or the files are not of this compiler";
  // The weighted code is in entry 85's number4, and the plain one is in track cell 1's word2.
  require(header[kLineEntry].number4 == weighted, "profile entry 85 carries competition code " +
                                                      std::to_string(header[kLineEntry].number4) + ", not " +
                                                      std::to_string(weighted) + why);
  require(first.word2 == plain, "track cell 1 carries competition code " + std::to_string(first.word2) + ", not " +
                                    std::to_string(plain) + why);
}

}  // namespace

ScenarioFrame check_frame(const Grid& grid, const ScenarioHeader& header, const std::vector<TrackCell>& track,
                          const ScenarioIdentity& identity) {
  require(grid.x.size() == grid.y.size(), "the line image holds " + std::to_string(grid.x.size()) + " x and " +
                                              std::to_string(grid.y.size()) + " y values");
  const auto points = static_cast<std::int64_t>(grid.points());
  // With k points the route length is k - 1, so route lengths from kTrackExtension to
  // kMaxLineLength + kTrackExtension are accepted: line lengths 0 to kMaxLineLength plus the
  // extension.
  require(points >= kTrackExtension + 1 && points <= std::int64_t{kMaxLineLength} + kTrackExtension + 1,
          "the line image holds " + std::to_string(points) + " points: no line length from 0 to " +
              std::to_string(kMaxLineLength) + " gives that route");
  ScenarioFrame frame;
  frame.route_length = points - 1;
  frame.upper = track_upper_for(frame.route_length);
  require(static_cast<std::int64_t>(track.size()) == frame.upper + 1,
          "the track holds " + std::to_string(track.size()) + " cells, but a route of " +
              std::to_string(frame.route_length) + " m has " + std::to_string(frame.upper + 1));
  // The identity is checked before stamps and codes, so files of another identity are reported as
  // such even when their codes also differ.
  check_identity(header, identity);
  check_stamps(header, track[1]);
  check_codes(header, track[1]);
  frame.track = track;
  // The stamps were written after the post-pass, into words that were 0.
  frame.track[1].word1 = 0;
  frame.track[1].word2 = 0;
  return frame;
}

}  // namespace sb::decompiler
