#pragma once
// What `decompile` reports: the descriptions it wrote, or why it wrote none,
// and the kinds of values the files could not tell.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "decompiler/unknown_value.h"

namespace sb {

/// The outcome of one decompilation, as shown to its user.
struct DecompileReport {
  std::vector<std::string> outputs;    ///< descriptions written, in writing order
  std::optional<std::string> refusal;  ///< why nothing was written; one line of UTF-8
  std::vector<UnknownValue> unknown;   ///< kinds given one canonical value in the texts
};

/// On success, "wrote LINE and TRAIN" on `out` with the unknown kinds under it;
/// otherwise the refusal, one line, on `err`. Control characters are escaped.
void print_decompile_report(std::ostream& out, std::ostream& err, const DecompileReport& report);

/// {"outputs": [...], "refusal": null or text, "unknown": [...]} on one line.
std::string decompile_report_json(const DecompileReport& report);

}  // namespace sb
