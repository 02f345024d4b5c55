#pragma once
// The catalogue of every fault code the build records or shows, and of the
// warnings a check gives about content that compiles but is almost surely a
// mistake.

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

/// The causes of the codes that have several, as a fault source names them.
enum FaultCause : int {
  kCauseNoClassDigit = 1,      ///< 103
  kCauseRoutePlanOverrun = 2,  ///< 103
  kCauseNoFreeCell = 1,        ///< 13
  kCauseNoSlowdownEnd = 2,     ///< 13
  kCauseTooManySpans = 1,      ///< 31
  kCauseSpanBeyondTrack = 2,   ///< 31
  kCauseNotANumber = 1,        ///< 25: a number field holds something else
  kCauseValueOutOfRange = 2,   ///< 25: a value outside what its field or the model keeps
  kCauseNoMoreFields = 3,      ///< 25: a value wanted after the end of the file
  kCauseTextTooLong = 4,       ///< 25: a name or board text too long to store
};

/// One-line meaning of a code, in English, for diagnostics; empty for an unknown code.
std::string_view error_meaning(int code);

/// The meaning of one cause of a code that has several; the code's own
/// meaning for cause 0 or a code with one cause.
std::string_view error_cause_meaning(int code, int cause);

/// True for the codes whose fault has an error position.
bool error_has_position(int code);

/// Warnings: content that compiles but is almost surely a mistake. They never
/// change what is compiled.
enum WarningCode : int {
  kWarnSignalDigit = 1,
  kWarnSignalGroup = 2,
  kWarnSignalTime = 3,
  kWarnSpeedBoardValue = 4,
  kWarnMountainKind = 5,
  kWarnTrainSetting = 6,
  kWarnStationTime = 7,
  kWarnStationOverwrites = 8,
  kWarnReplacedSetting = 9,
  kWarnOutOfOrder = 10,
  kWarnNotWindows1252 = 11,
  kWarnPassedOver = 12,
  kWarnReadAsKeyword = 13,
  kWarnCurveKeyword = 14,
  kWarnSlowdownValue = 15,
  kWarnProfileValue = 16,
  kWarnNothingRead = 17,
};
inline constexpr int kHighestWarning = kWarnNothingRead;

/// One-line meaning of warning Wn; empty for an unknown number.
std::string_view warning_meaning(int number);

}  // namespace sb
