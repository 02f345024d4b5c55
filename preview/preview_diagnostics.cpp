/*
 * Turns each diagnostic of a check report, in report order, into its JSON object and gathers them
 * in an array, which is empty when the report has none.
 */
#include "preview/preview_diagnostics.h"

#include "views/diagnostic_json.h"

namespace sb {

nlohmann::ordered_json preview_diagnostics(const CheckReport& report) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Diagnostic& d : report.diagnostics) list.push_back(diagnostic_json(d));
  return list;
}

}  // namespace sb
