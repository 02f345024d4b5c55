/*
 * Keeps the one-line English meanings of fault codes and warnings in constant tables that are
 * searched when asked. error_meaning and error_has_position look a code up in the catalogue
 * through find. error_cause_meaning first looks for a (code, cause) pair in the causes table and
 * falls back to the code's own meaning. warning_meaning indexes the warning table directly by
 * warning number.
 */
#include "model/error_catalogue.h"

#include <array>
#include <utility>

namespace sb {
namespace {

// A catalogue row: the code, whether its fault comes with an error position, and its meaning.
struct Entry {
  int code;
  bool has_position;
  std::string_view meaning;
};

// find returns the first row holding a code, so a duplicate row would never be read. Codes with no
// row, such as 0, 14 or 23, get an empty meaning and no position. The row for 103 joins the
// meanings of both its causes, for when no cause is given.
constexpr std::array kCatalogue = {
    Entry{kLineTooLong, false, "line length outside 0 to 1000000"},
    Entry{kProgressiveNotMultiple, false, "first or second value of a kilometric progressive not a multiple of 50"},
    Entry{kRepetitionStartNotMultiple, false, "signal repetition start not a multiple of 50"},
    Entry{kRepetitionEndNotMultiple, false, "signal repetition end not a multiple of 50"},
    Entry{kRepetitionWithoutCodes, false, "signal repetition keyword holds neither \"4\" nor \"9\""},
    Entry{kIndicationBoardOccupied, true, "indication board on an occupied cell"},
    Entry{kAbbattimentoOccupied, true, "abbattimento point on an occupied cell"},
    Entry{kStationPositionNotMultiple, true, "station position not a multiple of 50"},
    Entry{kStationLengthNotMultiple, true, "station length not a multiple of 100"},
    Entry{kStationTableFull, false, "too many stations: the station table reached the indication boards' entries"},
    Entry{kWarningLookBackBlocked, true,
          "no free cell for the abbattimento point before a signal near a slowdown warning"},
    Entry{kApproachGroupBlocked, true, "no free cell for a group of abbattimento points before a slowdown start"},
    Entry{kRepeatWalkBlocked, true, "no free cell for a repeated or exit abbattimento point of a slowdown"},
    Entry{kBeyondTrack, true, "position beyond the track"},
    Entry{kSignalOccupied, true, "signal on an occupied cell"},
    Entry{kSlowdownWarningOccupied, true, "slowdown warning cell occupied"},
    Entry{kSlowdownStartOccupied, true, "slowdown start cell occupied"},
    Entry{kSlowdownEndOccupied, true, "slowdown end cell occupied"},
    Entry{kSlowdownApproachOccupied, true, "slowdown approach cell occupied"},
    Entry{kSpeedBoardOccupied, true, "maximum-speed board on an occupied cell"},
    Entry{kStationsTooClose, true, "station area begins less than 350 m after the previous one ends"},
    Entry{kStationCellTooLow, false, "station area ends at or before 100 m"},
    Entry{kRunTimeFailure, false, "the description could not be read"},
    Entry{kTooManyBoards, true, "too many indication boards (at most 81)"},
    Entry{kStationBeyondTrack, true, "station cell beyond the end of the track"},
    Entry{kCurveBeyondRoute, true, "curve ends beyond the route"},
    Entry{kSignalTooCloseToStart, true,
          "signal too close to the start: its approach marks would fall before the track"},
    Entry{kSlowdownEndOutsideTrack, true, "slowdown end outside the track"},
    Entry{kMountainOutOfBounds, true, "too many mountain spans (at most 80) or span beyond the track"},
    Entry{kNoLineDescription, false, "no line description file"},
    Entry{kNoGeneralSection, false, "no \"[generale]\" section in the line description"},
    Entry{kCurveWithoutClass, false, "curve keyword without a class digit 1 to 6, or route plan longer than 1000000 m"},
    Entry{kFormatStampTaken, false, "a format stamp place is already taken"},
    Entry{kCompetitionCodeTaken, false, "a competition code place is already taken"},
};

// The FaultCause numbers repeat across codes (1 and 2 serve 103, 13 and 31), so a cause only means
// something together with its code.
struct Cause {
  int code;
  int cause;
  std::string_view meaning;
};

// The causes of code 25 have no rows here, so error_cause_meaning(25, n) always gives the
// catalogue's meaning for 25.
constexpr std::array kCauses = {
    Cause{kCurveWithoutClass, kCauseNoClassDigit, "curve keyword without a class digit 1 to 6"},
    Cause{kCurveWithoutClass, kCauseRoutePlanOverrun, "route plan longer than 1000000 m"},
    Cause{kRepeatWalkBlocked, kCauseNoFreeCell, "no free cell for a repeated or exit abbattimento point of a slowdown"},
    Cause{kRepeatWalkBlocked, kCauseNoSlowdownEnd, "no slowdown end after a slowdown start"},
    Cause{kMountainOutOfBounds, kCauseTooManySpans, "too many mountain spans (at most 80)"},
    Cause{kMountainOutOfBounds, kCauseSpanBeyondTrack, "mountain span beyond the track"},
};

// Slot 0 is empty so that warning Wn sits at index n: 17 warnings plus the empty slot fill
// kHighestWarning + 1 places. Because the size is tied to the enum, a warning added to the enum
// without a string here still compiles and gets an empty meaning.
constexpr std::array<std::string_view, kHighestWarning + 1> kWarnings = {
    "",
    "signal aspect digit outside 0 to 9",
    "signal group code outside 0 to 2",
    "signal time changed when stored",
    "maximum-speed board value outside its range",
    "mountain kind not 1, 2, 11 or 12",
    "train make-up or clock value outside its range",
    "station time field outside its range",
    "station cell replaces an object",
    "line replaces an earlier one",
    "element out of position order",
    "text not written in Windows-1252",
    "field passed over",
    "comment or section line read as a keyword",
    "curve keyword not curvasN or curvadN",
    "slowdown value outside its range",
    "profile or point value changed when stored",
    "nothing of the train description read",
};

// This is a linear search over the catalogue; it returns nullptr for a code with no row.
const Entry* find(int code) {
  for (const Entry& e : kCatalogue) {
    if (e.code == code) return &e;
  }
  return nullptr;
}

}  // namespace

std::string_view error_meaning(int code) {
  const Entry* e = find(code);
  return e ? e->meaning : std::string_view{};
}

// Cause 0 and any cause without a row fall back to the code's meaning. For example, (31, 2) gives
// "mountain span beyond the track", while (31, 0) gives the combined meaning for 31.
std::string_view error_cause_meaning(int code, int cause) {
  for (const Cause& c : kCauses) {
    if (c.code == code && c.cause == cause) return c.meaning;
  }
  return error_meaning(code);
}

// This is false for a code with no row, including kNoFault.
bool error_has_position(int code) {
  const Entry* e = find(code);
  return e && e->has_position;
}

std::string_view warning_meaning(int number) {
  // The range check comes before the cast, so the index always stays inside the table; 0, negative
  // numbers and 18 or more give an empty meaning.
  if (number < 1 || number > kHighestWarning) return {};
  return kWarnings[static_cast<std::size_t>(number)];
}

}  // namespace sb
