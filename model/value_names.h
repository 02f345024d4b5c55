#pragma once
// The values of the keyword lines that take many, each named once in file
// order as the format names it: the parameters of the placements (`posizione`,
// `sx`, `x`, `inizio` …) and, for a station, the field of its header entry that
// keeps the value. The editor's snippets, hints and hover, the views of a
// compiled scenario and the decompiler's comments all take their names here.

#include <array>
#include <string_view>

namespace sb::value_names {

/// segnale: the parameters of the signal placement.
inline constexpr std::array<std::string_view, 11> kSignal = {"posizione", "sx", "s1", "s2", "s3", "rapp",
                                                             "dx",        "d1", "d2", "d3", "tempo"};

/// rallentamento: the parameters of the slowdown placement.
inline constexpr std::array<std::string_view, 6> kSlowdown = {"x", "v", "l", "f_tt", "f_ta", "d_v"};

/// indicatori_vmax: the parameters of the board placement.
inline constexpr std::array<std::string_view, 9> kSpeedBoard = {"posizione", "vas", "vbs", "vcs",     "strisces",
                                                                "vad",       "vbd", "vcd", "strisced"};

/// montagna: the parameters of the span placement.
inline constexpr std::array<std::string_view, 3> kMountain = {"inizio", "fine", "tipo"};

/// stazione: values 4 to 13 have no meaning of their own to the compiler and
/// are named by the field of the station's header entry that keeps each
/// (values 5 and 6 cross over: byte field 6, then byte field 5).
inline constexpr std::array<std::string_view, 17> kStation = {
    "position",     "kind",   "length", "byte field 2", "byte field 6", "byte field 5",
    "word 1",       "word 2", "byte field 3", "word 3", "word 4",       "word 5",
    "byte field 4", "hours",  "minutes", "seconds", "name"};

}  // namespace sb::value_names
