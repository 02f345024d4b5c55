#pragma once
// The slowdowns of a track file: each start cell with its end and its warning.

#include <cstddef>
#include <optional>
#include <vector>

#include "model/model.h"

namespace sb {

/// One slowdown: its start cell, the first end cell after it, and its warning
/// cell 24 cells (1200 m) before the start when there is one.
struct Slowdown {
  std::size_t start = 0;
  std::optional<std::size_t> end;
  std::optional<std::size_t> warning;
  int speed = 0;  ///< km/h, payload word 1 of the start
};
std::vector<Slowdown> find_slowdowns(const std::vector<TrackCell>& track);

}  // namespace sb
