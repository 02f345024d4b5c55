#pragma once
// The inlay hints of a description: the name of each positional value before
// it, and after a position the km, cell and elevation the build gives it.

#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

namespace sb {

/// One hint, shown before byte column `column` (1-based) of line `line`.
struct EditorHint {
  int line = 0;
  int column = 0;
  std::string label;       ///< Windows-1252 or UTF-8, as the description is
  bool value_name = true;  ///< false: what the build computed for a position
};

/// The hints of lines `first_line` to `last_line` (1-based, inclusive). The
/// computed ones come from `model`'s track; a build without one gives names only.
std::vector<EditorHint> editor_hints(std::string_view text, DescriptionFile file, int first_line, int last_line,
                                     const ScenarioModel& model);

}  // namespace sb
