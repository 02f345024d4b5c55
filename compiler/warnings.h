#pragma once
// Warnings: content of the descriptions that compiles but is almost surely a
// mistake. The parsers find them while they read, only when asked, and never
// change what they compile because of one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/model.h"

namespace sb {

/// Another place in the descriptions that a warning points to.
struct WarningNote {
  DescriptionFile file = DescriptionFile::kNone;
  int line = 0;  ///< 0: no line
  std::string message;
};

/// One warning: its number (n of "Wn"), the field it is about and what was found.
struct Warning {
  int number = 0;
  DescriptionFile file = DescriptionFile::kNone;
  int line = 0;
  int column = 0;      ///< 1-based, 0 when not known
  int end_column = 0;  ///< one past the last character
  std::string message;
  std::optional<std::int32_t> position;  ///< metres, for an element placed on the line
  std::vector<WarningNote> notes;
};

using Warnings = std::vector<Warning>;

/// What a value check found about some values of one keyword line (1-based
/// value numbers, 0 for the keyword itself).
struct Finding {
  int number = 0;
  int first_value = 0;
  int last_value = 0;
  std::string message;
};
using Findings = std::vector<Finding>;

}  // namespace sb
