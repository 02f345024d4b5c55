/*
 * Computes the two competition codes over a key made of the train number, the line name and a
 * fixed filler, both read from the model header.
 */
#include "compiler/competition_codes.h"

#include "text/windows1252.h"

namespace sb {
namespace {

std::string model_key(const ScenarioModel& model) {
  return competition_key(model.header[kRepetitionEntry].text, model.header[kLineEntry].text);
}

// Bytes are read as unsigned, so values run from 0 to 255 even where char is signed.
std::int32_t byte_value(char c) { return static_cast<unsigned char>(c); }

}  // namespace

std::string competition_key(std::string_view train_number, std::string_view line_name) {
  std::string joined(train_number);
  joined += line_name;
  // For train '1' and line 'A' the key begins '1appzz'. Only its first 25 bytes are summed, so a
  // longer identity is cut off.
  return lower_cp1252(joined) + std::string(kCodeFiller);
}

std::int32_t codice_gara_st(const ScenarioModel& model) {
  const std::string key = model_key(model);
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < kCodeKeyLength; ++i) sum += static_cast<std::int32_t>(i + 1) * byte_value(key[i]);
  return sum;
}

std::int16_t codice_gara_og(const ScenarioModel& model) {
  const std::string key = model_key(model);
  std::int32_t sum = 0;
  for (std::size_t i = 0; i < kCodeKeyLength; ++i) sum += byte_value(key[i]);
  return static_cast<std::int16_t>(sum);
}

}  // namespace sb
