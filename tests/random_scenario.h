/*
 * Builds a line description and a train description from one seed, through a Draft that every
 * section generator fills in a fixed order. Each generator draws from the same Random, and the two
 * CellBooks record the cells already claimed so that later objects skip them instead of colliding.
 * After the sections are drawn, inject_fault may add one deliberate fault, and comment lines are
 * scattered into some sections. render then joins each section's heading and lines with CRLF
 * endings. Since every step draws from the same sequence, changing the order of the calls or the
 * number of draws changes every text produced for a seed.
 */
#pragma once
// Random scenarios for the decompiler's round trips: a line and a train
// description with every kind of element, valid or with an injected fault of
// one of many kinds. The generator is its own (splitmix64), so a seed gives
// the same texts on every platform and standard library.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/track.h"

namespace sb::test {

/// splitmix64: small, fast and fully specified.
class Random {
 public:
  // The seed is the whole starting state, so equal seeds give equal sequences.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Each call advances the state by a fixed step and mixes a copy of it; the state is a plain
  // counter, so no other call order affects it.
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  /// A whole number from `low` to `high`, both included (`low` when high < low).
  std::int64_t between(std::int64_t low, std::int64_t high) {
    if (high <= low) return low;
    // For between(1, 100) the span is 100, next() % 100 lies in 0 to 99, and adding low gives 1 to
    // 100.
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  /// True `percent` times in a hundred.
  bool chance(int percent) { return between(1, 100) <= percent; }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(between(0, static_cast<std::int64_t>(items.size()) - 1))];
  }
  /// Index at which to insert into a list of `size` items.
  std::size_t slot(std::size_t size) { return static_cast<std::size_t>(between(0, static_cast<std::int64_t>(size))); }

 private:
  std::uint64_t state_;
};

/// A generated pair of descriptions, and the fault put into it, if any.
struct RandomScenario {
  std::string line;
  std::string train;
  // The generators fill these two texts with CRLF line endings.
  std::string fault;  ///< the kind of fault injected; empty for none
};

namespace generated {

using Lines = std::vector<std::string>;

inline std::string n(std::int64_t v) { return std::to_string(v); }
// Puts ",  " before every value, so values({1, 2}) gives ",  1,  2" and an empty list gives "".
inline std::string values(std::initializer_list<std::int64_t> vs) {
  std::string out;
  for (std::int64_t v : vs) out += ",  " + n(v);
  return out;
}
// Any position from the front to just past the end; an empty list gets the line at index 0.
inline void insert_somewhere(Random& rnd, Lines& lines, std::string line) {
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(rnd.slot(lines.size())), std::move(line));
}

/// Cells that objects which must not collide have taken, by the compiler's rules.
class CellBook {
 public:
  // True for an empty list; otherwise every listed cell must be untaken.
  bool free(std::initializer_list<std::int64_t> cells) const {
    return std::all_of(cells.begin(), cells.end(), [&](std::int64_t c) { return !taken_.count(c); });
  }
  // Taking a cell twice leaves the set unchanged.
  void take(std::initializer_list<std::int64_t> cells) { taken_.insert(cells.begin(), cells.end()); }
  bool has(std::int64_t c) const { return taken_.count(c) != 0; }

 private:
  std::set<std::int64_t> taken_;
};

/// Positions are mostly multiples of 50; sometimes any metre.
inline std::int64_t position(Random& rnd, std::int64_t low, std::int64_t high) {
  // For example, with low 1570 a draw of 1590 is rounded down to 1550 in 85 of 100 cases, and the
  // max lifts it back to 1570 so the result never falls below low.
  std::int64_t p = rnd.between(low, high);
  if (!rnd.chance(15)) p -= p % 50;
  return std::max(low, p);
}

inline const std::vector<std::string>& board_texts() {
  // A mix of parenthesised, quoted, padded and empty texts, so the round trips cover the quoting
  // and spacing cases.
  static const std::vector<std::string> texts = {"(GALLERIA )(APPENNINO)(Km 18+510)",
                                                 "(VIADOTTO)(SETTA   )",
                                                 "\"(PONTE, RENO)\"",
                                                 "\"  RIENTRATO\"",
                                                 "",
                                                 "MONZUNO-VADO",
                                                 "(GALLERIA \xC0 MONTE)"};
  return texts;
}

inline const std::vector<std::string>& station_names() {
  static const std::vector<std::string> names = {"FIRENZE S.M.N.",      "PRATO", "MONZUNO-VADO", "\"BOLOGNA, C.LE\"",
                                                 "SAN BENEDETTO V.d.S", "",      "VERNIO  ",     "\"  BIVIO\""};
  return names;
}

/// A scenario under construction: its lines by section, and the cells taken.
struct Draft {
  std::int64_t length = 0;
  // Set by random_scenario to 7000 metres past the length; curves may not end beyond it.
  std::int64_t route = 0;
  std::int64_t upper = 0;
  std::int64_t last_position = 0;  ///< (p + 100) / 50 <= U
  // The lines of each section of the line description, in the order they are rendered.
  Lines general, curves, gradients, mountains, boards, indications;
  // The lines of each section of the train description; stations and the signal sections are
  // merged again before rendering.
  Lines train_general, adhesion, speeds, stations, slowdowns, signals, points;
  Lines before_stations;  ///< objects a station will replace, read before it
  // line_cells holds the cells of speed and indication boards, train_cells those of stations,
  // slowdowns, signals and points.
  CellBook line_cells, train_cells;
  /// Train objects must find their cells free of boards too.
  bool free_for_train(std::initializer_list<std::int64_t> cells) const {
    return train_cells.free(cells) && line_cells.free(cells);
  }
  // Kept so that faults can be aimed at real stations, signals and boards, and so that the station
  // spacing can be checked.
  std::vector<std::int64_t> station_cells, signal_positions, board_positions, station_ends;
  bool shuffle_train = false;
};

inline void general_section(Random& rnd, Draft& d) {
  // The length line comes first, unless the swap below moves it.
  d.general.push_back("lunghezza percorso,    " + n(d.length));
  for (const char* name : {"uno", "due", "tre"}) {
    std::int64_t a = 0, b = 0, c = 0;
    // In 30 of 100 cases the progressive gets values that are multiples of 50; otherwise all three
    // stay 0.
    if (rnd.chance(30)) a = 50 * rnd.between(0, 2000), b = 50 * rnd.between(0, 40), c = rnd.between(0, 2);
    d.general.push_back(std::string("progressiva chilometrica ") + name + values({a, b, c}));
  }
  for (const char* name : {"uno", "due", "tre"})
    d.general.push_back(std::string("sfondo ") + name + values({rnd.between(0, 3)}));
  // The repetition start lies at most half the length in; its end is 0 in 20 of 100 cases,
  // otherwise at least 50 past the start.
  const std::int64_t start = 50 * rnd.between(0, d.length / 100);
  const std::int64_t end = rnd.chance(20) ? 0 : start + 50 * rnd.between(1, std::max<std::int64_t>(1, d.length / 100));
  d.general.push_back(std::string("ripetizione segnali ") + (rnd.chance(50) ? "4" : "9") + " codici" +
                      values({start, end}));
  // The section has eight lines here, so any index from 1 to 7 is valid; the swap tests a length
  // that is not on the first line.
  if (rnd.chance(20)) std::swap(d.general[0], d.general[static_cast<std::size_t>(rnd.between(1, 7))]);
}

inline void curves(Random& rnd, Draft& d) {
  // Up to 25 curves, each starting at or after the previous one's end; in 25 of 100 cases it
  // starts right at that end.
  std::int64_t end = rnd.between(0, 3000);
  std::string token = "curvad1";
  for (std::int64_t i = rnd.between(0, 25); i > 0; --i) {
    const std::int64_t s = end + (rnd.chance(25) ? 0 : rnd.between(1, 3000));
    const std::int64_t l = rnd.between(1, 1500);
    // Stops at the first curve that starts past last_position or ends past the route, so later
    // draws never reach the list.
    if (s > d.last_position || s + l > d.route) break;
    // In 30 of 100 cases the previous keyword is reused; the first one defaults to "curvad1".
    if (!rnd.chance(30)) token = std::string("curva") + (rnd.chance(50) ? "s" : "d") + n(rnd.between(1, 6));
    d.curves.push_back(token + ",  " + n(s) + ",  " + n(l));
    end = s + l;
  }
}

inline void gradients(Random& rnd, Draft& d) {
  std::int64_t p = rnd.chance(90) ? 0 : position(rnd, 0, 2000);
  // Writes from 1 to 41 gradients while the position stays within last_position.
  for (std::int64_t i = rnd.between(0, 40); i >= 0 && p <= d.last_position; --i) {
    // Mostly gentle values from -30 to 30; in 5 of 100 cases anything from -100 to 155.
    const std::int64_t g = rnd.chance(5) ? rnd.between(-100, 155) : rnd.between(-30, 30);
    d.gradients.push_back("pendenza,  " + n(p) + ",   " + n(g));
    // In 5 of 100 cases the position does not advance, so the next gradient shares it.
    if (!rnd.chance(5)) p += position(rnd, 50, 3000);
  }
}

inline void mountains(Random& rnd, Draft& d) {
  // Kinds 11 and 12 appear twice, so they are drawn twice as often as the others.
  static const std::vector<std::int64_t> kinds = {1, 2, 11, 12, 11, 12, 3, 13};
  std::int64_t end = rnd.between(0, 5000);
  // Usually up to 12 mountains; in 5 of 100 cases 40 to 80, to test long lists.
  const std::int64_t count = rnd.chance(5) ? rnd.between(40, 80) : rnd.between(0, 12);
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t start = end + (rnd.chance(30) ? rnd.between(0, 150) : rnd.between(151, 5000));
    // In 10 of 100 cases the start goes back before the previous end, so mountains overlap.
    if (rnd.chance(10)) start = std::max<std::int64_t>(0, end - rnd.between(50, 500));
    start -= start % 50;
    if (start > d.last_position) break;
    // The end is clamped to 50 times upper, the last whole cell of the route.
    end = std::min(start + position(rnd, 50, 3000), 50 * d.upper);
    d.mountains.push_back("montagna,   " + n(start) + ",  " + n(end) + ",  " + n(rnd.pick(kinds)));
  }
}

inline std::string board_side(Random& rnd) {
  // In 40 of 100 cases the three speeds are left blank and only the final flag is written.
  if (rnd.chance(40)) return ",  ,  ,  ,  " + n(rnd.between(0, 2));
  std::string out;
  // Otherwise three speeds, multiples of 5 from 50 to 200, then the flag.
  for (int i = 0; i < 3; ++i) out += ",  " + n(5 * rnd.between(10, 40));
  return out + ",  " + n(rnd.between(0, 2));
}

inline std::string speed_board_at(Random& rnd, std::int64_t p) {
  return "indicatori_vmax,  " + n(p) + board_side(rnd) + board_side(rnd);
}

inline void boards(Random& rnd, Draft& d) {
  for (std::int64_t i = rnd.between(0, 15); i > 0; --i) {
    const std::int64_t p = position(rnd, 0, d.last_position);
    // A board whose cell is taken is dropped, not moved, so fewer boards than drawn may appear.
    if (!d.line_cells.free({cell_after(p)})) continue;
    d.line_cells.take({cell_after(p)});
    d.board_positions.push_back(p);
    d.boards.push_back(speed_board_at(rnd, p));
  }
  for (std::int64_t i = rnd.between(0, 4); i > 0; --i) {
    const std::int64_t p = position(rnd, 0, d.last_position);
    // Indication boards share line_cells with speed boards, so the two kinds never take the same
    // cell.
    if (!d.line_cells.free({cell_after(p)})) continue;
    d.line_cells.take({cell_after(p)});
    d.board_positions.push_back(p);
    d.indications.push_back("cartello_indicatore,  " + n(p) + ",   " + rnd.pick(board_texts()));
  }
}

inline void train_general(Random& rnd, Draft& d) {
  d.train_general = {
      "numero vetture,    " + n(rnd.between(1, 20)), "percentuale massa frenata,    " + n(rnd.between(50, 200)),
      "sabbia,    " + n(rnd.between(0, 500)),
      "orologio,    " + n(rnd.between(0, 23)) + "  " + n(rnd.between(0, 59)) + " " + n(rnd.between(0, 59))};
  // Builds one profile section: from 1 to 16 points while the position stays within last_position,
  // each 50 to 6000 metres after the previous one.
  const auto profile = [&](Lines& out, const char* keyword, std::int64_t low, std::int64_t high, std::int64_t step) {
    std::int64_t p = rnd.chance(90) ? 0 : position(rnd, 0, 3000);
    for (std::int64_t i = rnd.between(0, 15); i >= 0 && p <= d.last_position; --i) {
      out.push_back(std::string(keyword) + ",   " + n(p) + ",    " + n(step * rnd.between(low, high)));
      p += position(rnd, 50, 6000);
    }
  };
  profile(d.adhesion, "aderenza", 40, 120, 1);
  // The single chance draw fixes the step for the whole section: every speed is a multiple of 5,
  // from 20 to 250, or, in 10 of 100 cases, any value from 4 to 50.
  profile(d.speeds, "velocita", 4, 50, rnd.chance(90) ? 5 : 1);
}

/// Area end of a station of `kind` at p with length len, and whether one stands.
inline std::int64_t area_end(std::int64_t kind, std::int64_t p, std::int64_t len, bool longer) {
  // For example kind 12 at p 3000 with len 400 ends at 3200, or at 3250 when `longer`; kind 6
  // always ends 150 past p.
  if (kind == 5 || kind == 6) return p + 150;
  if (kind == 7 || kind == 8) return p + len;
  return p + len / 2 + (longer ? 50 : 0);
}
inline std::int64_t area_start(std::int64_t kind, std::int64_t p, std::int64_t len) {
  // Kinds 5 to 8 extend a full length before p, the others half a length.
  return (kind >= 5 && kind <= 8) ? p - len : p - len / 2;
}

inline void stations(Random& rnd, Draft& d) {
  static const std::vector<std::int64_t> kinds = {2, 4, 5, 6, 7, 8, 12, 12, 12, 25, 26, 28};
  std::int64_t previous_end = -1000000;
  std::int64_t p = 50 * rnd.between(0, 60);
  for (std::int64_t i = rnd.between(0, 10); i > 0; --i) {
    const std::int64_t kind = rnd.pick(kinds);
    const std::int64_t len = 100 * rnd.between(2, 8);
    const bool longer = rnd.chance(50);
    while (area_start(kind, p, len) - 350 < previous_end) p += 50;
    const std::int64_t end = area_end(kind, p, len, longer);
    const std::int64_t cell = r(end / 50.0 - 1.0);
    // Ends the list at the first station that reaches too near the end of the track or too low a
    // cell; kinds 25 and up skip the low-cell check.
    if ((p + 800) > 50 * d.upper || cell > d.upper || (kind < 25 && end <= 100)) break;
    std::string line = "stazione,  " + n(p) + ",  " + n(kind) + ",  " + n(len);
    // Ten values, of which the third is the `longer` flag as 0 or 1 so that area_end matches what
    // the line states.
    for (int v = 0; v < 10; ++v) line += ",  " + n(v == 2 ? longer : rnd.between(0, 3));
    line += ",  " + n(rnd.between(0, 23)) + ",  " + n(rnd.between(0, 59)) + ",  " + n(rnd.between(0, 59)) + ", " +
            rnd.pick(station_names());
    d.stations.push_back(line);
    // Stations of kind 25 and up claim no cell and are not listed in station_cells, but their ends
    // still set the spacing.
    if (kind < 25) {
      d.train_cells.take({cell});
      d.station_cells.push_back(cell);
    }
    d.station_ends.push_back(end);
    previous_end = end;
    // The next station is tried 400 to 10000 metres further on.
    p += 50 * rnd.between(8, 200);
  }
}

inline std::string slowdown_line(std::int64_t x, std::int64_t v, std::int64_t l, std::int64_t f_tt, std::int64_t f_ta,
                                 std::int64_t d_v) {
  return "rallentamento,  " + n(x) + values({v, l, f_tt, f_ta, d_v});
}

inline void slowdowns(Random& rnd, Draft& d) {
  static const std::vector<std::int64_t> speeds = {30, 50, 60, 80, 100, 110, 120};
  for (std::int64_t i = rnd.between(0, 4); i > 0; --i) {
    // Mostly from 1550 up, where a warning fits; in 15 of 100 cases from 200 up; the upper bound
    // is at least 1600 even on short tracks.
    const std::int64_t x =
        position(rnd, rnd.chance(15) ? 200 : 1550, std::max<std::int64_t>(1600, d.last_position - 3000));
    const std::int64_t l = position(rnd, 100, 2500);
    // Only a slowdown beyond 1500 gets a warning cell 1200 metres before it, and only a warned one
    // may have the four approach cells.
    const bool warned = x > 1500;
    const bool approach = warned && rnd.chance(30);
    const std::int64_t s = cell_after(x), e = cell_after(x + l), w = cell_after(x - 1200), h = cell_at(x - 1200);
    // Every needed cell is checked before any is taken, so a slowdown that does not fit claims
    // nothing.
    if (e > d.upper || !d.free_for_train({s, e}) || (warned && !d.free_for_train({w})) ||
        (approach && !d.free_for_train({h, h - 1, h - 2, h - 3}))) {
      continue;
    }
    d.train_cells.take({s, e});
    if (warned) d.train_cells.take({w});
    if (approach) d.train_cells.take({h, h - 1, h - 2, h - 3});
    d.slowdowns.push_back(slowdown_line(x, rnd.pick(speeds), l, rnd.chance(30) ? rnd.between(1, 9) : 0, approach,
                                        rnd.chance(30) ? rnd.between(1, 200) : 0));
  }
}

inline std::string signal_at(Random& rnd, std::int64_t p) {
  // Zero is three of the seven entries, so most signals get 0 as their last value.
  static const std::vector<std::int64_t> tempi = {0, 0, 0, 50, 101, 215, 230};
  return "segnale,  " + n(p) +
         values({rnd.between(1, 2), rnd.between(0, 5), rnd.between(0, 5), rnd.between(0, 5), rnd.chance(10) ? 1 : 0,
                 rnd.between(0, 2), rnd.between(0, 9), rnd.between(0, 9), rnd.between(0, 9), rnd.pick(tempi)});
}

inline void signals(Random& rnd, Draft& d) {
  for (std::int64_t i = rnd.between(0, 25); i > 0; --i) {
    // Signals start at 400, which the "signal too close" fault undercuts.
    const std::int64_t p = position(rnd, 400, d.last_position);
    if (!d.free_for_train({cell_after(p)})) continue;
    d.train_cells.take({cell_after(p)});
    d.signal_positions.push_back(p);
    d.signals.push_back(signal_at(rnd, p));
  }
  static const std::vector<std::int64_t> worths = {0, -5, 120, 180, 200, 70000};
  for (std::int64_t i = rnd.between(0, 3); i > 0; --i) {
    const std::int64_t p = position(rnd, 100, d.last_position);
    // Points are checked with cell_at, not cell_after as signals are.
    if (!d.free_for_train({cell_at(p)})) continue;
    d.train_cells.take({cell_at(p)});
    d.points.push_back("abbattimento,  " + n(p) + ",  " + n(rnd.pick(worths)));
  }
}

/// Objects that a station cell will replace: boards of the line, or signals
/// and slowdowns read before the station.
inline void under_stations(Random& rnd, Draft& d) {
  // For each station cell, in 20 of 100 cases, one object is aimed at position 50 * (c - 1) so
  // that the station must replace it.
  for (std::int64_t c : d.station_cells) {
    if (!rnd.chance(20)) continue;
    const std::int64_t p = 50 * (c - 1);
    const std::int64_t kind = rnd.between(0, 3);
    if (kind == 0 && d.line_cells.free({c})) {
      d.line_cells.take({c});
      d.boards.push_back(speed_board_at(rnd, p));
    } else if (kind == 1 && d.line_cells.free({c})) {
      d.line_cells.take({c});
      d.indications.push_back("cartello_indicatore,  " + n(p) + ",   " + rnd.pick(board_texts()));
    } else if (kind == 2 && c >= 8) {
      d.before_stations.push_back(signal_at(rnd, p));
    } else if (kind == 3 && c <= 31 && c + 3 <= d.upper && d.free_for_train({c + 3})) {
      d.train_cells.take({c + 3});  // a short slowdown without warning; its end survives
      d.before_stations.push_back(slowdown_line(p, 40, 150, rnd.between(0, 3), 0, rnd.between(0, 2)));
    }
  }
}

// ---- Faults ----

inline std::int64_t beyond(Random& rnd, const Draft& d) { return d.last_position + rnd.between(1, 5000); }

inline std::string any_signal(Random& rnd, const Draft& d) {
  // Falls back to 1000 when no signal was drawn; the callers turn the text back into a number with
  // stoll.
  return d.signal_positions.empty() ? n(1000) : n(rnd.pick(d.signal_positions));
}

/// Puts one fault of a kind chosen at random into the draft; returns its name.
inline std::string inject_fault(Random& rnd, Draft& d) {
  const std::int64_t U = d.upper;
  switch (rnd.between(0, 27)) {
    case 0:
      // A second length line, huge or negative, placed anywhere in the general section.
      insert_somewhere(rnd, d.general, "lunghezza percorso,  " + n(rnd.chance(50) ? 2000000 : -5));
      return "refused second length";
    // 1025 and 2025 are not multiples of 50, unlike the positions general_section writes.
    case 1: d.general.push_back("ripetizione segnali 4 codici,  1025,  2000"); return "repetition start";
    case 2: d.general.push_back("ripetizione segnali 9 codici,  1000,  2025"); return "repetition end";
    case 3:
      // The number of codes is left out of the keyword.
      d.general.push_back("ripetizione segnali codici,  1000,  " + n(rnd.chance(50) ? 0 : 3000));
      return "repetition codes";
    case 4: d.general.push_back("progressiva chilometrica uno,  1030,  20,  1"); return "progressive not multiple";
    case 5:
      // X lands on an existing board's position, or on 500 when there is none, and Y on 500, so at
      // least two boards share one position.
      insert_somewhere(
          rnd, d.indications,
          "cartello_indicatore,  " + n(d.board_positions.empty() ? 500 : rnd.pick(d.board_positions)) + ",  X");
      insert_somewhere(rnd, d.indications, "cartello_indicatore,  500,  Y");
      return "indication board occupied";
    case 6:
      insert_somewhere(rnd, d.boards,
                       speed_board_at(rnd, d.board_positions.empty() ? 700 : rnd.pick(d.board_positions)));
      insert_somewhere(rnd, d.boards, speed_board_at(rnd, 700));
      return "speed board occupied";
    case 7: {
      if (U < 200) return inject_fault(rnd, d);
      // 82 boards are refused; with 80 or 81 the first station still takes
      // entry 1, over the text of the last board.
      const bool refused = rnd.chance(50);
      const auto boards = static_cast<std::int64_t>(d.indications.size());
      // Adds 82 boards, or tops the list up to 80 or 81; a list already longer than that gets none
      // added.
      const std::int64_t count = refused ? 82 : std::max<std::int64_t>(0, rnd.between(80, 81) - boards);
      for (std::int64_t i = 0; i < count; ++i)
        d.indications.push_back("cartello_indicatore,  " + n(50 * (i + 100)) + ",  T" + n(i));
      if (refused) return "too many boards";
      // Makes sure a station exists to take entry 1.
      if (d.stations.empty()) {
        d.stations.push_back("stazione,  " + n(50 * rnd.between(100, U / 2)) +
                             ",  12,  200,  0,0,0, 0,0,0, 0,0,0, 0, 8,0,0, X");
      }
      return "first station over the last board";
    }
    case 8:
      // The keyword lacks its class digit.
      insert_somewhere(rnd, d.curves, "curvad,  " + n(rnd.between(0, d.last_position)) + ",  50");
      return "curve without class";
    case 9: insert_somewhere(rnd, d.curves, "curvas3,  " + n(d.last_position) + ",  500"); return "curve beyond route";
    case 10:
      // The end lies 5000 metres past the last cell of the route.
      insert_somewhere(rnd, d.mountains, "montagna,  1000,  " + n(50 * U + 5000) + ",  1");
      return "mountain out of bounds";
    case 11: {
      Lines* lists[] = {&d.gradients, &d.curves, &d.mountains, &d.boards};
      const std::int64_t p = beyond(rnd, d);
      const int which = static_cast<int>(rnd.between(0, 3));
      // `which` picks both the section and the line kind, so each line goes into its own section.
      const std::string line = which == 0   ? "pendenza,  " + n(p) + ",  1"
                               : which == 1 ? "curvad2,  " + n(p) + ",  10"
                               : which == 2 ? "montagna,  " + n(p) + ",  " + n(p + 100) + ",  1"
                                            : speed_board_at(rnd, p);
      insert_somewhere(rnd, *lists[which], line);
      return "line position beyond the track";
    }
    case 12: {
      Lines* lists[] = {&d.general, &d.gradients, &d.mountains, &d.boards, &d.curves};
      const std::vector<std::string> bad = {"pendenza,  12a,  1", "sfondo uno,  x", "montagna,  100,  200",
                                            "pendenza,  500,  200",
                                            "indicatori_vmax,  900,  99999,  0,  0,  0,  0,  0,  0,  0"};
      // Section and bad line are drawn separately, so a bad line may land in a section of another
      // kind.
      insert_somewhere(rnd, *lists[rnd.between(0, 4)], rnd.pick(bad));
      return "line run-time failure";
    }
    // Repeats the position of a drawn signal, or 1000 when there is none.
    case 13: insert_somewhere(rnd, d.signals, signal_at(rnd, std::stoll(any_signal(rnd, d)))); return "signal occupied";
    case 14: insert_somewhere(rnd, d.signals, signal_at(rnd, rnd.between(0, 340))); return "signal too close";
    case 15:
      insert_somewhere(
          rnd, d.slowdowns,
          slowdown_line(std::stoll(any_signal(rnd, d)) + rnd.pick(std::vector<std::int64_t>{0, 1200, -1000}), 50, 300,
                        0, 0, 0));
      return "slowdown occupied";
    case 16:
      // A length of 50 * U or -3000 carries the end outside the track.
      insert_somewhere(rnd, d.slowdowns, slowdown_line(2000, 50, rnd.chance(50) ? 50 * U : -3000, 0, 0, 0));
      return "slowdown end outside";
    case 17: {
      const std::int64_t x = 50 * rnd.between(60, std::max<std::int64_t>(61, U - 60));
      // Put first in the list so it is read before the slowdown; it lies 100 metres before the
      // slowdown's warning point at x - 1200, where the approach needs its cells.
      d.signals.insert(d.signals.begin(), signal_at(rnd, x - 1200 - 100));
      insert_somewhere(rnd, d.slowdowns, slowdown_line(x, 60, 400, 0, 1, 0));
      return "slowdown approach occupied";
    }
    case 18:
      insert_somewhere(rnd, d.points, "abbattimento,  " + n(std::stoll(any_signal(rnd, d)) + 50) + ",  100");
      return "abbattimento occupied";
    case 19:
      // 25 metres off the multiple of 50 used elsewhere.
      d.stations.push_back("stazione,  " + n(d.last_position - 1000 - 25) +
                           ",  12,  200,  0,0,0, 0,0,0, 0,0,0, 0, 8,0,0, X");
      return "station position";
    case 20:
      // 250 is not a multiple of 100, unlike the lengths the stations generator draws.
      d.stations.push_back("stazione,  " + n(d.last_position - d.last_position % 50 - 1000) +
                           ",  12,  250,  0,0,0, 0,0,0, 0,0,0, 0, 8,0,0, X");
      return "station length";
    case 21: {
      // 100 metres past the rounded end of the last station, closer than the 350 kept between
      // stations; with no station, two are placed 100 metres apart.
      const std::int64_t p = d.station_ends.empty() ? 3000 : d.station_ends.back() - d.station_ends.back() % 50 + 100;
      d.stations.push_back("stazione,  " + n(p) + ",  12,  200,  0,0,0, 0,0,0, 0,0,0, 0, 8,0,0, X");
      if (d.station_ends.empty())
        d.stations.push_back("stazione,  " + n(p + 100) + ",  12,  200,  0,0,0, 0,0,0, 0,0,0, 0, 8,0,0, Y");
      return "stations too close";
    }
    case 22:
      // Inserted first, at position 0, where the station's cell comes out too low.
      d.stations.insert(d.stations.begin(), "stazione,  0,  12,  200,  0,0,0, 0,0,0, 0,0,0, 0, 8,0,0, X");
      return "station cell too low";
    case 23: {
      // A kind 8 area ends a full length past p, so a length of 2000 reaches past 50 * U.
      const std::int64_t p = 50 * U - 800;
      // Draws again when the previous station would be too close to this one, so that the intended
      // fault is the one produced.
      if (!d.station_ends.empty() && d.station_ends.back() + 350 + 2000 > p) return inject_fault(rnd, d);
      d.stations.push_back("stazione,  " + n(p) + ",  8,  2000,  0,0,0, 0,0,0, 0,0,0, 0, 8,0,0, X");
      return "station beyond the track";
    }
    case 24: {
      // Needs a long track and no stations; the stations are of kind 26, 450 metres apart, so
      // together with the boards the table holds 80 items.
      if (d.length < 40000 || !d.stations.empty()) return inject_fault(rnd, d);
      const std::int64_t count = 80 - static_cast<std::int64_t>(d.indications.size());
      for (std::int64_t i = 0; i < count; ++i) {
        d.stations.push_back("stazione,  " + n(1000 + 450 * i) + ",  26,  100,  0,0,0, 0,0,0, 0,0,0, 0, 8,0,0, S" +
                             n(i));
      }
      return "station table full";
    }
    case 25: {
      Lines* lists[] = {&d.speeds, &d.adhesion, &d.signals, &d.stations, &d.slowdowns};
      const std::int64_t p = beyond(rnd, d);
      const int which = static_cast<int>(rnd.between(0, 4));
      const std::string line = which == 0   ? "velocita,  " + n(p) + ",  50"
                               : which == 1 ? "aderenza,  " + n(p) + ",  50"
                               : which == 2 ? signal_at(rnd, p)
                               : which == 3 ? "stazione,  " + n(p) + ",  12,  200"
                                            : slowdown_line(p, 50, 100, 0, 0, 0);
      insert_somewhere(rnd, *lists[which], line);
      return "train position beyond the track";
    }
    case 26: {
      Lines* lists[] = {&d.speeds, &d.train_general, &d.stations, &d.signals};
      // Each of these lines has a malformed or out-of-range value, or too few fields.
      const std::vector<std::string> bad = {
          "velocita,  1000,  x",
          "sabbia,  40000",
          "velocita,  2000,  2000",
          "stazione,  " + n(d.last_position - 2000 - d.last_position % 50) + ",  12,  400,  1,  2,  300",
          "stazione,  " + n(d.last_position - 2000 - d.last_position % 50) +
              ",  4,  400,  1,  2,  3,  1,  1,  0,  4,  1,  1,  9,  x",
          "segnale,  5000,  1,  1,  1"};
      insert_somewhere(rnd, *lists[rnd.between(0, 3)], rnd.pick(bad));
      return "train run-time failure";
    }
    default:
      // Two points placed with no CellBook check, with values from -2 to 300.
      d.points.push_back("abbattimento,  " + n(50 * rnd.between(10, U - 10)) + ",  " + n(rnd.between(-2, 300)));
      d.points.push_back("abbattimento,  " + n(50 * rnd.between(10, U - 10)) + ",  " + n(rnd.between(-2, 300)));
      return "abbattimento points anywhere";
  }
}

inline void add_comments(Random& rnd, Lines& lines) {
  static const std::vector<std::string> texts = {"- tratto in galleria", "-- nota del 12-3", "- verificare qui"};
  // In 10 of 100 cases one comment line goes at a random place in a non-empty section.
  if (!lines.empty() && rnd.chance(10)) insert_somewhere(rnd, lines, rnd.pick(texts));
}

inline std::string render(const std::vector<std::pair<const char*, const Lines*>>& sections, Random& rnd) {
  // In 20 of 100 cases a title line comes before the first heading.
  std::string out = rnd.chance(20) ? "Descrizione generata\r\n" : "";
  for (const auto& [heading, lines] : sections) {
    // A null heading is skipped; a null list, as for "[fine]", writes only its heading.
    if (heading) out += std::string(heading) + "\r\n";
    if (lines) {
      for (const std::string& l : *lines) out += l + "\r\n";
    }
  }
  return out;
}

}  // namespace generated

/// A random scenario for `seed`. With `faulty`, one fault of a kind chosen at
/// random is put in; the scenario may then compile with a recorded fault, or
/// not at all. Valid scenarios mostly compile without a fault.
inline RandomScenario random_scenario(std::uint64_t seed, bool faulty) {
  using namespace generated;
  Random rnd(seed);
  Draft d;
  const std::int64_t size = rnd.between(0, 99);
  // 10 of 100 tracks are short, up to 3000 metres; 75 are 3000 to 30000 metres; 15 are 30000 to
  // 120000 metres.
  d.length = size < 10 ? rnd.between(0, 3000) : size < 85 ? rnd.between(3000, 30000) : rnd.between(30000, 120000);
  d.route = d.length + 7000;
  d.upper = r(d.route / 50.0);
  d.last_position = 50 * d.upper - 100;
  general_section(rnd, d);
  curves(rnd, d);
  gradients(rnd, d);
  mountains(rnd, d);
  train_general(rnd, d);
  // Stations run before under_stations, boards, slowdowns and signals, so their cells are claimed
  // first and the later generators avoid them.
  stations(rnd, d);
  under_stations(rnd, d);
  boards(rnd, d);
  slowdowns(rnd, d);
  signals(rnd, d);
  RandomScenario s;
  // The fault is added after every valid object, so it is placed against a complete draft.
  if (faulty) s.fault = inject_fault(rnd, d);
  // Only these six sections get comment lines; the general, indication and train setting sections
  // keep none.
  for (Lines* l : {&d.curves, &d.gradients, &d.mountains, &d.boards, &d.signals, &d.stations}) add_comments(rnd, *l);

  // Objects aimed at station cells are read before the stations that replace them.
  Lines body = d.before_stations;
  body.insert(body.end(), d.stations.begin(), d.stations.end());
  Lines rest = d.slowdowns;
  rest.insert(rest.end(), d.signals.begin(), d.signals.end());
  rest.insert(rest.end(), d.points.begin(), d.points.end());
  // In 15 of 100 cases the slowdowns, signals and points are scattered among the stations, leaving
  // the signal section empty.
  if (rnd.chance(15)) {
    // Any order: objects read before a station may lie in its cell.
    for (std::string& line : rest) insert_somewhere(rnd, body, line);
    rest.clear();
  }
  // Both renders draw from rnd for their title line, so each text may get one or not.
  s.line = render({{"[generale]", &d.general},
                   {"[curve]", &d.curves},
                   {"[pendenze]", &d.gradients},
                   {"[montagne]", &d.mountains},
                   {"[cartelli]", &d.boards},
                   {"[indicazioni]", &d.indications},
                   {"[fine]", nullptr}},
                  rnd);
  s.train = render({{"[generale]", &d.train_general},
                    {"[aderenze]", &d.adhesion},
                    {"[vel_limite]", &d.speeds},
                    {"[stazioni]", &body},
                    {"[segnali]", &rest},
                    {"[fine]", nullptr}},
                   rnd);
  return s;
}

}  // namespace sb::test
