#include "views/decompile_report.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "text/terminal_text.h"

namespace sb {

void print_decompile_report(std::ostream& out, std::ostream& err, const DecompileReport& report) {
  if (report.refusal) {
    // A refusal goes to `err` alone and ends the report, so `out` gets nothing even when outputs
    // are listed.
    err << "not decompiled: " << escape_controls(*report.refusal) << "\n";
    return;
  }
  out << "wrote ";
  for (std::size_t i = 0; i < report.outputs.size(); ++i) {
    // Names are joined by " and ", with nothing before the first.
    out << (i == 0 ? "" : " and ") << escape_controls(report.outputs[i]);
  }
  out << "\n";
  if (report.unknown.empty()) {
    out << "every value in them is one the files record\n";
    return;
  }
  out << "values the files do not record, written as one canonical choice (the preamble lists them too):\n";
  for (UnknownValue kind : report.unknown) out << "  - " << describe(kind) << "\n";
}

std::string decompile_report_json(const DecompileReport& report) {
  nlohmann::ordered_json unknown = nlohmann::ordered_json::array();
  for (UnknownValue kind : report.unknown) unknown.push_back(std::string(describe(kind)));
  const nlohmann::ordered_json j = {
      {"outputs", report.outputs},
      {"refusal", report.refusal ? nlohmann::ordered_json(*report.refusal) : nlohmann::ordered_json(nullptr)},
      {"unknown", unknown}};
  // A path that is not UTF-8 must not stop the report.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sb
