#pragma once
// Placement procedures: each puts one element of a description into the track.
// A refused placement is reported only through the model's error code.

#include <cstdint>

#include "model/model.h"

namespace sb {

/// Orders the three kilometric-progressive triples (header entries 81 to 83).
void progressive_ordina(ScenarioModel& model);

/// Stores one mountain span in the mountain table and in the track's mountain
/// kinds; a kind above 10 also lays a marker on every fourth free cell.
void memo_montagna(ScenarioModel& model, std::int32_t& inizio, std::int32_t& fine, std::int32_t& tipo);

/// The values of a maximum-speed board line: the speeds of its three rows and
/// its stripes, for each side (s: first side, d: second side).
struct SpeedBoardValues {
  std::int32_t posizione = 0;
  std::int32_t vas = 0, vbs = 0, vcs = 0, strisces = 0;
  std::int32_t vad = 0, vbd = 0, vcd = 0, strisced = 0;
};

/// Puts a maximum-speed board into cell r(posizione / 50 + 1); code 21 when taken.
void memo_indicatori_v_max(ScenarioModel& model, const SpeedBoardValues& board);

/// The values of a signal line: the digits of the aspects for each group
/// (sx, s1 to s3 and dx, d1 to d3), the repetition digit and the time.
struct SignalValues {
  std::int32_t posizione = 0;
  std::int32_t sx = 0, s1 = 0, s2 = 0, s3 = 0, rapp = 0;
  std::int32_t dx = 0, d1 = 0, d2 = 0, d3 = 0, tempo = 0;
};

/// Places one signal in cell r(posizione / 50 + 1) with its four approach marks;
/// code 16 when the cell is taken, 29 when its marks would fall before the track.
/// A time of 1 to 100 is raised to 101 in `signal` itself.
void memo_segnale(ScenarioModel& model, SignalValues& signal);

/// The values of a slowdown line: position, speed, length, the two flags and
/// the second speed.
struct SlowdownValues {
  std::int32_t x = 0, v = 0, l = 0, f_tt = 0, f_ta = 0, d_v = 0;
};

/// Places one slowdown: warning, start and end cells, and approach cells when
/// `f_ta` asks for them; codes 17 to 20 and 30.
void memo_rallentamento(ScenarioModel& model, const SlowdownValues& slowdown);

}  // namespace sb
