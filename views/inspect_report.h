#pragma once
// What `inspect` shows of any number of decoded scenario files: each file's
// tables one after the other, or one JSON document holding them all.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "format/scenario_files.h"

namespace sb {

/// Which part of a track to show (metres along the line); other files are
/// shown whole.
struct TrackQuery {
  std::optional<std::int64_t> from_m;
  std::optional<std::int64_t> to_m;
  std::optional<std::int64_t> at_m;  ///< one position: its cell and what is written there
};

/// The tables of every file, a blank line between two files. A profile among
/// the files gives the texts of the boards of a track beside it.
void print_inspection(std::ostream& out, const std::vector<DecodedFile>& decoded, const TrackQuery& query = {});

/// {"files": [...]}, texts as UTF-8, on one line.
std::string inspect_json(const std::vector<DecodedFile>& decoded, const TrackQuery& query = {});

}  // namespace sb
