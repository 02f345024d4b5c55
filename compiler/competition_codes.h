#pragma once
// The two competition codes, taken over a key made from the scenario identity.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/model.h"

namespace sb {

/// Appended to the identity so that the key always has 25 characters.
inline constexpr std::string_view kCodeFiller = "ppzzqqyyrrxxsswwttvvuukkjj";
/// Characters of the key that count.
inline constexpr std::size_t kCodeKeyLength = 25;

/// Train number then line name, lower-cased, then the filler.
std::string competition_key(std::string_view train_number, std::string_view line_name);

/// Position-weighted sum of the key's first 25 byte values (1-based weights).
std::int32_t codice_gara_st(const ScenarioModel& model);
/// Plain sum of the key's first 25 byte values.
std::int16_t codice_gara_og(const ScenarioModel& model);

}  // namespace sb
