/*
 * Turns a track cell's object type, and a source line's origin, into the phrases diagnostics use.
 * Station and indication-board names borrow the header entry text that the cell's word1 points at.
 */
#include "compiler/cell_occupant.h"

namespace sb {
namespace {

/// The header text an object names through its word 1, when that is an entry.
std::string entry_text(const ScenarioModel& model, const TrackCell& cell) {
  // word1 indexes the header only within 0 to kHeaderEntries-1; any other value, or an empty entry
  // text, adds nothing. A nonempty text comes back with a leading space, so an entry text X gives
  // 'the station X'.
  if (cell.word1 < 0 || cell.word1 >= kHeaderEntries) return {};
  const std::string& text = model.header[static_cast<std::size_t>(cell.word1)].text;
  return text.empty() ? std::string() : " " + text;
}

}  // namespace

std::string occupant_name(const ScenarioModel& model, const TrackCell& cell) {
  switch (cell.type) {
    case kSignal: return "the signal";
    case kSlowdownEnd: return "the slowdown end";
    case kSlowdownStart: return "the slowdown start";
    case kSlowdownWarning: return "the slowdown warning";
    case kSlowdownApproach: return "a slowdown approach cell";
    case kSpeedBoard: return "the maximum-speed board";
    case kStationCell: return "the station" + entry_text(model, cell);
    case kMountainMarker: return "a mountain marker";
    case kAbbattimento:
    case kAbbattimentoNoValue: return "the abbattimento point";
    case kIndicationBoard: return "the indication board" + entry_text(model, cell);
    // A kEmptyCell reads as empty. Any other type not listed is named by its number, so type 42
    // gives 'an object of type 42'.
    default: return cell.type == kEmptyCell ? std::string() : "an object of type " + std::to_string(cell.type);
  }
}

std::string source_name(SourceLine source) {
  switch (source.origin) {
    case SourceLine::Origin::kLine: return "line file line " + std::to_string(source.line);
    case SourceLine::Origin::kTrain: return "train file line " + std::to_string(source.line);
    case SourceLine::Origin::kPostPass: return "the signalling post-pass";
    default: return {};
  }
}

DescriptionFile file_of(SourceLine source) {
  if (source.origin == SourceLine::Origin::kLine) return DescriptionFile::kLine;
  if (source.origin == SourceLine::Origin::kTrain) return DescriptionFile::kTrain;
  return DescriptionFile::kNone;
}

}  // namespace sb
