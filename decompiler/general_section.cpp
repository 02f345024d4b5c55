/*
 * Rebuilds the general section of a line description from the stored header entries: line length,
 * backgrounds, kilometric progressives and signal repetition. It recovers the progressives by
 * undoing the raise that the ordering applies. It then tries each order of the three triples
 * through the compiler's own progressive_ordina until one reproduces the stored entries. When the
 * parse never left the general section, read_general_section also decides which line stopped it.
 */
#include "decompiler/general_section.h"

#include <algorithm>
#include <string>

#include "compiler/placements.h"
#include "decompiler/refusal.h"
#include "model/model.h"

namespace sb::decompiler {
namespace {

using Triple = std::array<std::int64_t, 3>;
using Triples = std::array<Triple, 3>;  // uno, due, tre

// Position i of a Triples belongs to header entry kEntryOf[i], so position 0 is the triple written
// under "uno".
constexpr int kEntryOf[3] = {kProgressiveOne, kProgressiveTwo, kProgressiveThree};

Triple stored_triple(const HeaderEntry& e) { return {e.number1, e.number2, e.number3}; }

/// The ordering raises the second value of a triple whose third is 1.
Triple before_ordering(Triple t) {
  // Undoes the raise, so that running the ordering again adds it back; a triple whose third value
  // is not 1 passes unchanged.
  if (t[2] == 1) t[1] -= kProgressiveRaise;
  return t;
}

bool orders_into(const Triples& written, const ScenarioHeader& header) {
  // A blank model holding only the three candidate triples; the check passes only when all three
  // entries come out equal to the stored ones.
  ScenarioModel m;
  for (int i = 0; i < 3; ++i) {
    HeaderEntry& e = m.header[static_cast<std::size_t>(kEntryOf[i])];
    e.number1 = static_cast<std::int32_t>(written[static_cast<std::size_t>(i)][0]);
    e.number2 = static_cast<std::int32_t>(written[static_cast<std::size_t>(i)][1]);
    e.number3 = static_cast<std::int32_t>(written[static_cast<std::size_t>(i)][2]);
  }
  progressive_ordina(m);
  for (int entry : kEntryOf) {
    if (stored_triple(m.header[static_cast<std::size_t>(entry)]) !=
        stored_triple(header[static_cast<std::size_t>(entry)])) {
      return false;
    }
  }
  return true;
}

bool repetition_accepted(const HeaderEntry& e) {
  if (e.number1 % kCellLength != 0 || e.number2 % kCellLength != 0) return false;
  // Both values must be whole cells. A zero second value allows only a zero count, and any other
  // needs 4 or 9 codes. So (kCellLength, 2*kCellLength, 9) passes and (kCellLength, 0, 4) fails.
  return e.number2 == 0 ? e.number3 == 0 : (e.number3 == 4 || e.number3 == 9);
}

// Any count but 9, 0 included, is written as '4'.
char digit_of(std::int32_t count) { return count == 9 ? '9' : '4'; }

/// A repetition that the compiler refuses: a first line sets the code count
/// that the refused line leaves in place.
void refused_repetition(const HeaderEntry& e, LineDescription& line) {
  // An accepted one-cell repetition from 0 first sets a nonzero count, so that count stays in
  // force after the refused line.
  if (e.number3 != 0) line.repetitions.push_back({0, kCellLength, digit_of(e.number3)});
  const bool multiples = e.number1 % kCellLength == 0 && e.number2 % kCellLength == 0;
  // With both multiples of a cell, a token without a digit is what refuses it.
  line.repetitions.push_back({e.number1, e.number2, multiples ? '\0' : '4'});
}

}  // namespace

Triples written_progressives(const ScenarioHeader& header) {
  Triples stored;
  for (int i = 0; i < 3; ++i) {
    stored[static_cast<std::size_t>(i)] = before_ordering(stored_triple(header[static_cast<std::size_t>(kEntryOf[i])]));
  }
  // Starting from the sorted order makes next_permutation visit all six orders before it returns
  // false.
  std::array<int, 3> order = {0, 1, 2};
  do {
    const Triples written = {stored[static_cast<std::size_t>(order[0])], stored[static_cast<std::size_t>(order[1])],
                             stored[static_cast<std::size_t>(order[2])]};
    if (orders_into(written, header)) return written;
  } while (std::next_permutation(order.begin(), order.end()));
  // No order reproduced the header, so the stored triples are returned without the raise undone.
  return {stored_triple(header[kProgressiveOne]), stored_triple(header[kProgressiveTwo]),
          stored_triple(header[kProgressiveThree])};
}

void read_general_section(const ScenarioHeader& header, std::int64_t route_length, bool body_reached,
                          LineDescription& line, std::set<UnknownValue>& unknown) {
  const HeaderEntry& lengths = header[kTrainEntry];
  const HeaderEntry& settings = header[kLineEntry];
  const HeaderEntry& repetition = header[kRepetitionEntry];
  line.length = route_length - kTrackExtension;
  // The written order is number1, number3, number2.
  line.backgrounds = {settings.number1, settings.number3, settings.number2};
  if (body_reached) {
    line.progressives = written_progressives(header);
    const bool any = std::any_of(std::begin(kEntryOf), std::end(kEntryOf), [&](int entry) {
      return stored_triple(header[static_cast<std::size_t>(entry)]) != Triple{};
    });
    // An all-zero set of triples needs no keyword; any nonzero triple marks the progressive
    // keyword as unknown.
    if (any) unknown.insert(UnknownValue::kProgressiveKeyword);
  } else {
    for (int i = 0; i < 3; ++i) {
      line.progressives[static_cast<std::size_t>(i)] = stored_triple(header[static_cast<std::size_t>(kEntryOf[i])]);
    }
  }
  const bool accepted = repetition_accepted(repetition);
  if (accepted) line.repetitions.push_back({repetition.number1, repetition.number2, digit_of(repetition.number3)});
  if (body_reached) {
    // Once the body is reached, the repetition must have been accepted, since a refused one ends
    // the parse inside the general section.
    require(accepted, "profile entry 86 holds a signal repetition (" + std::to_string(repetition.number1) + ", " +
                          std::to_string(repetition.number2) + ", " + std::to_string(repetition.number3) +
                          " codes) that ends the parse, yet the route plan was begun");
    return;
  }
  line.stop = LineStop::kInGeneral;
  // A length that differs from the train entry's second number is blamed first, then a refused
  // repetition. When both pass, the parse ended on a stop line.
  if (lengths.number2 != line.length) {
    line.refused_length = lengths.number2;
  } else if (!accepted) {
    refused_repetition(repetition, line);
  } else {
    line.needs_stop_line = true;
  }
}

}  // namespace sb::decompiler
