#pragma once
// Kinds of values that no byte of the compiled files records. The decompiler
// writes one canonical value for each and says which kinds a scenario has.

#include <string_view>

namespace sb {

/// A kind of value the three files cannot tell.
enum class UnknownValue {
  kCurveSplit,          ///< where a curve ended and the next of the same class and side began
  kMountainSplit,       ///< how spans of one kind were split; a kind 3 written or from proximity
  kProgressiveKeyword,  ///< which progressive keyword held which triple
  kPositionInCell,      ///< positions inside a 50 m cell
  kValueAfterStop,      ///< the last profile value read before the parse stopped
  kStopCause,           ///< what stopped the original parse
  kTrainNotRead,        ///< the whole train description, never read
  kSignalTime,          ///< a signal time not stored (sx not 2) or raised to 101
  kSignalCodes,         ///< sx, dx and rapp of a signal whose marks were all replaced
  kSlowdownApproach,    ///< the f_ta value of a slowdown
  kStationForcedValue,  ///< station values 5 and 6 where the compiler forces them to 0
  kAbbattimentoValue,   ///< the value of an abbattimento point without value, or one capped to 180
  kPostPassDuplicate,   ///< description points on the cells where the compiler puts its own
  kUnderStation,        ///< objects a station cell replaced: their kind and first word
};

/// One line saying what the kind is and which value the texts carry for it.
std::string_view describe(UnknownValue kind);

}  // namespace sb
