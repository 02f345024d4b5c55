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

/// Puts a maximum-speed board into cell r(posizione / 50 + 1); code 21 when taken.
void memo_indicatori_v_max(ScenarioModel& model, std::int32_t posizione, std::int32_t& vas, std::int32_t& vbs,
                           std::int32_t& vcs, std::int32_t& strisces, std::int32_t& vad, std::int32_t& vbd,
                           std::int32_t& vcd, std::int32_t& strisced);

/// Places one signal in cell r(posizione / 50 + 1) with its four approach marks;
/// code 16 when the cell is taken, 29 when its marks would fall before the track.
void memo_segnale(ScenarioModel& model, std::int32_t posizione, std::int32_t& sx, std::int32_t& s1,
                  std::int32_t& s2, std::int32_t& s3, std::int32_t& rapp, std::int32_t& dx, std::int32_t& d1,
                  std::int32_t& d2, std::int32_t& d3, std::int32_t& tempo);

/// Places one slowdown: warning, start and end cells, and approach cells when
/// `f_ta` asks for them; codes 17 to 20 and 30.
void memo_rallentamento(ScenarioModel& model, std::int32_t x, std::int32_t& v, std::int32_t& l, std::int32_t& f_tt,
                        std::int32_t f_ta, std::int32_t& d_v);

/// Low 16 and 8 bits of a value, where the model keeps only those.
inline std::int16_t low16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
inline std::uint8_t low8(std::int64_t v) { return static_cast<std::uint8_t>(v); }

}  // namespace sb
