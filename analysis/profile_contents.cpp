/*
 * Reads a profile header's indication-board texts and its stations, and prints times as a clock.
 * list_stations calls list_board_texts first, because the stations must stop below the lowest
 * board entry. Both only read the header.
 */
#include "analysis/profile_contents.h"

#include <iomanip>
#include <sstream>

namespace sb {
namespace {

const HeaderEntry& header_entry_at(const ScenarioHeader& header, int index) {
  return header[static_cast<std::size_t>(index)];
}

bool is_board_text(const HeaderEntry& e) {
  HeaderEntry bare = e;
  bare.text.clear();
  // A board entry holds a non-empty text and every other field at its default. Clearing the copy's
  // text and comparing it with a default entry checks all the other fields at once.
  return !e.text.empty() && bare == HeaderEntry{};
}

/// Hours, minutes or seconds on two digits.
std::string clock_field(int value) {
  std::ostringstream s;
  s << std::setfill('0') << std::setw(2) << value;
  return s.str();
}

}  // namespace

std::vector<BoardText> list_board_texts(const ScenarioHeader& header) {
  std::vector<BoardText> boards;
  // Walks down from kFirstBoardEntry and stops at the first entry that is not a pure text, and
  // never reaches entry 0.
  for (int i = kFirstBoardEntry; i > 0 && is_board_text(header_entry_at(header, i)); --i) {
    boards.push_back({i, header_entry_at(header, i).text});
  }
  return boards;
}

std::vector<StationInfo> list_stations(const ScenarioHeader& header) {
  const std::vector<BoardText> boards = list_board_texts(header);
  // boards.back() is the lowest board. With boards at kFirstBoardEntry and the entry below it,
  // stations must stay below that second entry. With no boards, they may reach kFirstBoardEntry
  // itself.
  const int below_boards = boards.empty() ? kFirstBoardEntry + 1 : boards.back().entry;
  std::vector<StationInfo> stations;
  for (int j = 1; j < below_boards && header_entry_at(header, j) != HeaderEntry{}; ++j) {
    const HeaderEntry& e = header_entry_at(header, j);
    namespace f = station_field;
    stations.push_back({j, e.*f::name, e.*f::kind, e.*f::position, e.*f::area_start, e.*f::area_end, e.*f::time});
  }
  return stations;
}

std::string clock_text(std::int32_t seconds) {
  const std::string sign = seconds < 0 ? "-" : "";
  // The value is widened before negating, so the most negative int32 does not overflow. For
  // example, 3725 gives 01:02:05 and -90000 gives -25:00:00.
  const std::int64_t t = seconds < 0 ? -std::int64_t{seconds} : seconds;
  return sign + clock_field(static_cast<int>(t / 3600)) + ":" + clock_field(static_cast<int>(t / 60 % 60)) + ":" +
         clock_field(static_cast<int>(t % 60));
}

std::string station_time_text(std::int32_t seconds) { return seconds == 0 ? "no time" : clock_text(seconds); }

}  // namespace sb
