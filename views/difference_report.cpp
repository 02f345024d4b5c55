/*
 * Formats the differences between scenarios. difference_text builds the one-line form;
 * print_differences escapes it for the terminal, and differences_json embeds it unescaped as
 * "text" beside the structured fields. A missing value reads as "none" in text and as null in
 * JSON, and the JSON dump replaces bytes that are not UTF-8.
 */
#include "views/difference_report.h"

#include <ostream>

#include <nlohmann/json.hpp>

#include "text/terminal_text.h"

namespace sb {
namespace {

std::string value_shown(const std::optional<ElementValue>& value) { return value ? value_text(*value) : "none"; }

std::string where(const ScenarioDifference& d) {
  // A difference with no position belongs to the settings when its element is "setting", and to
  // the header for any other element.
  if (!d.position) return d.element == "setting" ? "settings" : "header";
  // Example: position 100 with end 250 gives "100 to 250 m".
  if (d.end) return std::to_string(*d.position) + " to " + std::to_string(*d.end) + " m";
  return std::to_string(*d.position) + " m";
}

std::string all_values(const ScenarioDifference& d, bool in_a) {
  std::string text;
  for (const ValueChange& v : d.values) {
    // Joins "name value" pairs of one side with ", "; added elements are shown from side b,
    // removed ones from side a.
    text += (text.empty() ? "" : ", ") + v.name + " " + value_shown(in_a ? v.a : v.b);
  }
  return text;
}

nlohmann::ordered_json value_json(const std::optional<ElementValue>& value) {
  if (!value) return nullptr;
  if (const auto* number = std::get_if<std::int64_t>(&*value)) return *number;
  // Any value not held as an int64 is read as the string alternative.
  return std::get<std::string>(*value);
}

template <typename T>
nlohmann::ordered_json optional_json(const std::optional<T>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json side_json(const ComparedScenario& s) {
  return {{"source", s.source},
          {"line_name", s.line_name},
          {"train_number", s.train_number},
          {"fault", optional_json(s.fault)}};
}

}  // namespace

std::string difference_text(const ScenarioDifference& d) {
  // A setting with exactly one value gets its own form, "settings: NAME a -> b", without the
  // change word.
  if (d.element == "setting" && d.values.size() == 1) {
    return "settings: " + d.name + " " + value_shown(d.values[0].a) + " -> " + value_shown(d.values[0].b);
  }
  std::string text = where(d) + ": " + d.element;
  if (!d.name.empty()) text += " " + d.name;
  if (d.change == "added") return text + " added (" + all_values(d, false) + ")";
  if (d.change == "removed") return text + " removed (" + all_values(d, true) + ")";
  text += " " + d.change + ":";
  for (std::size_t i = 0; i < d.values.size(); ++i) {
    const ValueChange& v = d.values[i];
    // A profile's one value needs no name: the element says it.
    const std::string name = d.values.size() == 1 && v.name == d.element ? "" : " " + v.name;
    // Positions take " m"; any other value takes whatever profile_unit gives for its name.
    const std::string unit = v.name == "position" ? " m" : std::string(profile_unit(v.name));
    // Values after the first are preceded by ",". Example: a lone "position" value on a signal,
    // going from 100 to 120, gives " position 100 -> 120 m".
    text += (i == 0 ? "" : ",") + name + " " + value_shown(v.a) + " -> " + value_shown(v.b) + unit;
  }
  return text;
}

void print_differences(std::ostream& out, const std::vector<ScenarioDifference>& differences) {
  // Escaping is applied to the finished line, so values quoted from the descriptions never reach
  // the terminal raw.
  for (const ScenarioDifference& d : differences) out << escape_controls(difference_text(d)) << "\n";
}

std::string differences_json(const std::vector<ScenarioDifference>& differences, const ComparedScenario& a,
                             const ComparedScenario& b) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const ScenarioDifference& d : differences) {
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    for (const ValueChange& v : d.values)
      values.push_back({{"name", v.name}, {"a", value_json(v.a)}, {"b", value_json(v.b)}});
    list.push_back({{"element", d.element},
                    {"name", d.name},
                    {"change", d.change},
                    {"position_m", optional_json(d.position)},
                    {"end_m", optional_json(d.end)},
                    {"values", values},
                    {"text", difference_text(d)}});
  }
  const nlohmann::ordered_json j = {
      {"same", differences.empty()}, {"a", side_json(a)}, {"b", side_json(b)}, {"differences", list}};
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace sb
