/*
 * Gives each kind of value the compiled files do not record one line of text for the output.
 */
#include "decompiler/unknown_value.h"

namespace sb {

// Before the colon, each text names what is lost; after it comes the value or choice written in
// its place. The final empty return is reached only for a value outside the listed enumerators.
std::string_view describe(UnknownValue kind) {
  switch (kind) {
    case UnknownValue::kCurveSplit:
      return "where a curve ended and the next of the same class and side began: each run is one curve line";
    case UnknownValue::kMountainSplit:
      return "how mountain spans of one kind were split, and whether kind 3 was written or came from a span "
             "closer than 150 m to the previous one: one span per run, kind 3 written";
    case UnknownValue::kProgressiveKeyword:
      return "which kilometric-progressive keyword held which triple: the compiler orders them";
    case UnknownValue::kPositionInCell:
      return "positions inside a 50 m cell: every position is written where its cell begins";
    case UnknownValue::kValueAfterStop:
      return "the value of the last profile point read before the original parse stopped: never stored";
    case UnknownValue::kStopCause:
      return "what stopped the original parse: these texts stop it with an unreadable value";
    case UnknownValue::kTrainNotRead:
      return "the train description: the original parse stopped in the line description";
    case UnknownValue::kSignalTime:
      // One kind covers two losses: a time not stored when sx is not 2, and times 1 to 101, which
      // are all written as 101.
      return "signal times not stored (sx not 2, written 0) or raised to 101 (times 1 to 101, written 101)";
    case UnknownValue::kSignalCodes:
      return "sx, dx and rapp of a signal whose approach marks were all replaced: guessed from payload word 4";
    case UnknownValue::kSlowdownApproach:
      return "the f_ta value of a slowdown: only whether approach cells were laid is stored (written 1 or 0)";
    case UnknownValue::kStationForcedValue:
      return "station values 5 and 6 where the compiler forces them to 0 (written 0, or 1 where the area "
             "shows value 6 was set)";
    case UnknownValue::kAbbattimentoValue:
      return "the value of an abbattimento point without value (written 0) or of one capped to 180 (written 180)";
    case UnknownValue::kPostPassDuplicate:
      return "abbattimento points of the description on the cells where the compiler puts its own: left out";
    // This kind is raised both for rebuilt signals and speed boards and for boards placed at a
    // station cell.
    case UnknownValue::kUnderStation:
      return "objects a station cell replaced: their kind and first word (rebuilt from the surviving words)";
  }
  return "";
}

}  // namespace sb
