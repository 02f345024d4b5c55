#pragma once
// The catalogue of every fault code the build records or shows.

#include <string_view>

namespace sb {

/// Recorded fault codes (error code of the model) and the two shown ones.
enum ErrorCode : int {
  kNoFault = 0,
  kLineTooLong = 1,
  kProgressiveNotMultiple = 2,
  kRepetitionStartNotMultiple = 3,
  kRepetitionEndNotMultiple = 4,
  kRepetitionWithoutCodes = 5,
  kIndicationBoardOccupied = 6,
  kAbbattimentoOccupied = 7,
  kStationPositionNotMultiple = 8,
  kStationLengthNotMultiple = 9,
  kStationTableFull = 10,
  kWarningLookBackBlocked = 11,
  kApproachGroupBlocked = 12,
  kRepeatWalkBlocked = 13,
  kBeyondTrack = 15,
  kSignalOccupied = 16,
  kSlowdownWarningOccupied = 17,
  kSlowdownStartOccupied = 18,
  kSlowdownEndOccupied = 19,
  kSlowdownApproachOccupied = 20,
  kSpeedBoardOccupied = 21,
  kStationsTooClose = 22,
  kStationCellTooLow = 24,
  kRunTimeFailure = 25,
  kTooManyBoards = 26,
  kStationBeyondTrack = 27,
  kCurveBeyondRoute = 28,
  kSignalTooCloseToStart = 29,
  kSlowdownEndOutsideTrack = 30,
  kMountainOutOfBounds = 31,
  kNoLineDescription = 101,
  kNoGeneralSection = 102,
  kCurveWithoutClass = 103,
  kFormatStampTaken = 1250,
  kCompetitionCodeTaken = 1251,
};

/// One-line meaning of a code, in English, for diagnostics; empty for an unknown code.
std::string_view error_meaning(int code);

/// True for the codes whose fault has an error position.
bool error_has_position(int code);

}  // namespace sb
