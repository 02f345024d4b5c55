/*
 * Presents a decoded scenario header in two forms: aligned text tables for the terminal and an
 * ordered JSON object. Both forms read the same fixed entries through entry(): train, line,
 * repetition and the three kilometric progressives. Both also list the stations and board texts
 * that list_stations and list_board_texts return. The JSON form converts the file's Windows-1252
 * texts to UTF-8, and the text form also escapes their control characters. The stored competition
 * code is shown beside the one that expected_weighted_code computes from the same header, so the
 * two can be compared.
 */
#include "views/profile_view.h"

#include <iomanip>
#include <ostream>
#include <sstream>

#include "compiler/competition_codes.h"
#include "text/terminal_text.h"
#include "text/windows1252.h"
#include "views/view_json.h"

namespace sb {
namespace {

/// A text of the file as a terminal may show it.
std::string shown(const std::string& cp1252) { return escape_controls(windows1252_to_utf8(cp1252)); }

const HeaderEntry& entry(const ScenarioHeader& header, int index) { return header[static_cast<std::size_t>(index)]; }

// Pads to two characters with zeros, so 7 becomes 07; values already two characters wide or more
// are left as they are.
std::string two_digits(int value) {
  std::ostringstream s;
  s << std::setfill('0') << std::setw(2) << value;
  return s.str();
}

/// Words 3 to 5 of entry 86: hours, minutes and seconds of the scenario clock.
std::string scenario_clock(const ScenarioHeader& header) {
  // For example, words 9, 5 and 0 give 09:05:00.
  const HeaderEntry& e = entry(header, kRepetitionEntry);
  return two_digits(e.word3) + ":" + two_digits(e.word4) + ":" + two_digits(e.word5);
}

// The three numbers of a progressive entry as a JSON array, in the order number1, number2,
// number3.
nlohmann::ordered_json triple(const HeaderEntry& e) { return {e.number1, e.number2, e.number3}; }

nlohmann::ordered_json settings_json(const ScenarioHeader& header) {
  const HeaderEntry& train = entry(header, kTrainEntry);
  const HeaderEntry& line = entry(header, kLineEntry);
  const HeaderEntry& repetition = entry(header, kRepetitionEntry);
  // The train entry gives braked mass in number1, line length in number2 and coaches in number3.
  // The repetition entry gives the train number text, sand in word1 and the signal repetition
  // range.
  return {{"line_name", windows1252_to_utf8(line.text)},
          {"train_number", windows1252_to_utf8(repetition.text)},
          {"line_length_m", train.number2},
          {"braked_mass_percent", train.number1},
          {"coaches", train.number3},
          {"sand", repetition.word1},
          {"clock", scenario_clock(header)},
          {"backgrounds", {{"one", line.number1}, {"two", line.number3}, {"three", line.number2}}},
          {"kilometric_progressives",
           {{"one", triple(entry(header, kProgressiveOne))},
            {"two", triple(entry(header, kProgressiveTwo))},
            {"three", triple(entry(header, kProgressiveThree))}}},
          {"signal_repetition",
           {{"start_m", repetition.number1}, {"end_m", repetition.number2}, {"codes", repetition.number3}}}};
}

nlohmann::ordered_json station_json(const StationInfo& s) {
  // time carries the clock text and time_s the raw value, whereas the text table uses
  // station_time_text.
  return {{"number", s.number},
          {"name", windows1252_to_utf8(s.name)},
          {"kind", s.kind},
          {"position_m", s.position},
          {"area_start_m", s.area_start},
          {"area_end_m", s.area_end},
          {"time", clock_text(s.time)},
          {"time_s", s.time}};
}

void print_settings(std::ostream& out, const ScenarioHeader& header) {
  const HeaderEntry& train = entry(header, kTrainEntry);
  const HeaderEntry& line = entry(header, kLineEntry);
  const HeaderEntry& rep = entry(header, kRepetitionEntry);
  // Uses the same field mapping as settings_json, with the file's texts escaped for the terminal.
  out << "line " << shown(line.text) << ", train " << shown(rep.text) << ", line length " << train.number2 << " m\n";
  out << "coaches " << train.number3 << ", braked mass " << train.number1 << " %, sand " << rep.word1 << ", clock "
      << scenario_clock(header) << "\n";
  out << "backgrounds: one " << line.number1 << ", two " << line.number3 << ", three " << line.number2 << "\n";
  out << "signal repetition: " << rep.number1 << " to " << rep.number2 << " m, " << rep.number3 << " codes\n";
  const std::pair<const char*, int> progressives[] = {
      {"one", kProgressiveOne}, {"two", kProgressiveTwo}, {"three", kProgressiveThree}};
  // Each progressive entry is printed on its own line in the order one, two, three, with its three
  // numbers.
  for (const auto& [name, index] : progressives) {
    const HeaderEntry& p = entry(header, index);
    out << "kilometric progressive " << name << ": " << p.number1 << ", " << p.number2 << ", " << p.number3 << "\n";
  }
  // word1 of the line entry is the format stamp and number4 is the stored code; the expected code
  // is computed afresh on each call.
  out << "format stamp " << line.word1 << ", competition code " << line.number4 << " (the identity calls for "
      << expected_weighted_code(header) << ")\n";
}

void print_stations(std::ostream& out, const ScenarioHeader& header) {
  out << "\nstations\n   no  kind  position        area from     to      time  name\n";
  for (const StationInfo& s : list_stations(header)) {
    // Each setw right-aligns its number to the width of the heading row above it.
    out << std::setw(5) << s.number << std::setw(6) << s.kind << std::setw(10) << s.position << std::setw(17)
        << s.area_start << std::setw(7) << s.area_end << std::setw(10) << station_time_text(s.time) << "  " << shown(s.name)
        << "\n";
  }
}

void print_boards(std::ostream& out, const ScenarioHeader& header) {
  out << "\nindication boards\n";
  for (const BoardText& b : list_board_texts(header)) {
    // Each board is labelled with its header entry number.
    out << "  entry " << b.entry << ": " << shown(b.text) << "\n";
  }
}

}  // namespace

std::int32_t expected_weighted_code(const ScenarioHeader& header) {
  // codice_gara_st takes a whole model, so a default ScenarioModel is made and only its header is
  // filled, as a copy of the given one.
  ScenarioModel model;
  model.header = header;
  return codice_gara_st(model);
}

void print_profile(std::ostream& out, const std::string& path, const ScenarioHeader& header) {
  // kHeaderEntries is the fixed count and is printed whatever the entries hold.
  out << escape_controls(path) << ": profile, " << kHeaderEntries << " header entries\n";
  print_settings(out, header);
  print_stations(out, header);
  print_boards(out, header);
}

nlohmann::ordered_json profile_json(const std::string& path, const ScenarioHeader& header) {
  const HeaderEntry& line = entry(header, kLineEntry);
  nlohmann::ordered_json stations = nlohmann::ordered_json::array();
  for (const StationInfo& s : list_stations(header)) stations.push_back(station_json(s));
  nlohmann::ordered_json boards = nlohmann::ordered_json::array();
  for (const BoardText& b : list_board_texts(header)) {
    boards.push_back({{"entry", b.entry}, {"text", windows1252_to_utf8(b.text)}});
  }
  // ordered_json keeps the keys in this insertion order in the dump.
  return {{"file", path},
          {"kind", "profile"},
          {"settings", settings_json(header)},
          {"format_stamp", line.word1},
          {"competition_code", {{"value", line.number4}, {"expected", expected_weighted_code(header)}}},
          {"stations", stations},
          {"indication_boards", boards}};
}

}  // namespace sb
