#pragma once
// What `inspect` shows of any number of decoded scenario files: each file's
// tables one after the other, or one JSON document holding them all.

#include <iosfwd>
#include <string>
#include <vector>

#include "format/scenario_files.h"

namespace sb {

/// The tables of every file, a blank line between two files.
void print_inspection(std::ostream& out, const std::vector<DecodedFile>& decoded);

/// {"files": [...]}, texts as UTF-8, on one line.
std::string inspect_json(const std::vector<DecodedFile>& decoded);

}  // namespace sb
