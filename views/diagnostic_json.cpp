/*
 * Turns one Diagnostic into an ordered JSON object, whose keys keep the order in which they are
 * written.
 */
#include "views/diagnostic_json.h"

namespace sb {
namespace {

using Json = nlohmann::ordered_json;

// An empty optional becomes JSON null, so each key appears whether or not its value is known.
template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json diagnostic_json(const Diagnostic& d) {
  Json notes = Json::array();
  for (const DiagnosticNote& n : d.notes) {
    notes.push_back({{"file", or_null(n.file)}, {"line", or_null(n.line)}, {"message", n.message}});
  }
  Json fixes = Json::array();
  for (const DiagnosticFix& f : d.fixes) {
    // Every field of a fix is written as it stands; unlike the diagnostic's own place, none of
    // them goes through or_null.
    fixes.push_back({{"file", f.file},
                     {"line", f.line},
                     {"column", f.column},
                     {"end_column", f.end_column},
                     {"replacement", f.replacement},
                     {"title", f.title}});
  }
  return {{"file", or_null(d.file)},
          {"line", or_null(d.line)},
          {"column", or_null(d.column)},
          {"end_column", or_null(d.end_column)},
          {"severity", d.severity == Severity::kError ? "error" : "warning"},
          {"code", d.code},
          {"message", d.message},
          {"position_m", or_null(d.position_m)},
          {"notes", notes},
          {"help", d.help},
          {"fixes", fixes}};
}

}  // namespace sb
