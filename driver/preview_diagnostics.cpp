/*
 * Builds the JSON diagnostic list the preview shows, with at most two entries: the fault the model
 * recorded, when its error_code is nonzero, followed by the fatal code, if one was given. A
 * recorded fault is located through diagnose and underlined over its whole line, while a fatal
 * entry has no file or position. ordered_json keeps the keys in the order written here.
 */
#include "driver/preview_diagnostics.h"

#include <string_view>

#include "model/error_catalogue.h"
#include "views/diagnostic.h"

namespace sb {
namespace {

using Json = nlohmann::ordered_json;

/// Line `number` (1-based) of a description, without its line end.
std::string_view line_of(std::string_view text, int number) {
  std::size_t start = 0;
  for (int n = 1; start <= text.size(); ++n) {
    std::size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    if (n == number) return text.substr(start, end - start);
    if (end == text.size()) break;
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return {};
}

std::string help_of(int code) { return "see " + error_help_anchor(code); }

Json fatal_json(int code) {
  // A fatal code has no location, so file, line, columns and position are all null.
  return {{"file", nullptr},
          {"line", nullptr},
          {"column", nullptr},
          {"end_column", nullptr},
          {"severity", "error"},
          {"code", std::to_string(code)},
          {"message", "error " + std::to_string(code) + ": " + std::string(error_meaning(code))},
          {"position_m", nullptr},
          {"notes", Json::array()},
          {"help", help_of(code)}};
}

Json recorded_json(const ScenarioModel& model, const DescriptionPair& sources) {
  const Diagnostic d = diagnose(model, sources.line_file, sources.train_file);
  const bool in_line = model.fault_source.file == FaultSource::File::kLine;
  // The columns are counted on the text of the file the fault came from.
  const std::string_view text = in_line ? sources.line_text : sources.train_text;
  Json column = nullptr, end_column = nullptr;
  if (d.line) {
    column = 1;
    // One past the last byte: on a line "abc" the underline spans columns 1 to 4.
    end_column = line_of(text, *d.line).size() + 1;
  }
  return {{"file", d.file ? Json(*d.file) : Json(nullptr)},
          {"line", d.line ? Json(*d.line) : Json(nullptr)},
          {"column", column},
          {"end_column", end_column},
          {"severity", "error"},
          {"code", std::to_string(d.code)},
          {"message", d.message},
          {"position_m", d.has_position ? Json(d.position) : Json(nullptr)},
          {"notes", Json::array()},
          {"help", help_of(d.code)}};
}

}  // namespace

Json preview_diagnostics(const ScenarioModel& model, std::optional<int> fatal, const DescriptionPair& sources) {
  Json list = Json::array();
  if (model.error_code != 0) list.push_back(recorded_json(model, sources));
  if (fatal) list.push_back(fatal_json(*fatal));
  return list;
}

}  // namespace sb
