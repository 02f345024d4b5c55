/*
 * Gives each track cell type byte its one display word, through a switch over the CellType values.
 */
#include "model/record_fields.h"

namespace sb {

const char* cell_type_word(std::uint8_t type) {
  switch (type) {
    case kEmptyCell: return "empty";
    case kSignal: return "signal";
    case kSlowdownEnd: return "slowdown end";
    case kSlowdownStart: return "slowdown start";
    case kSlowdownWarning: return "slowdown warning";
    case kSlowdownApproach: return "slowdown approach";
    case kSpeedBoard: return "maximum-speed board";
    case kStationCell: return "station cell";
    case kMountainMarker: return "mountain marker";
    case kAbbattimento: return "abbattimento point";
    case kAbbattimentoNoValue: return "abbattimento point without value";
    case kIndicationBoard: return "indication board";
    // Bytes with no CellType, such as 7 to 9 or anything above 14, yield nullptr, which a caller
    // must check before printing.
    default: return nullptr;
  }
}

}  // namespace sb
