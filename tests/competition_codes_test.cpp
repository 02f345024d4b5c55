// The two competition codes: a weighted and a plain sum over the first 25
// bytes of train number + line name (lower case) + filler.

#include "compiler/competition_codes.h"

#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "model/model.h"

namespace sb {
namespace {

/// A model whose header carries the two identity copies the codes read.
ScenarioModel with_identity(const std::string& train_number, const std::string& line_name) {
  ScenarioModel m;
  m.header[kRepetitionEntry].text = train_number;
  m.header[kLineEntry].text = line_name;
  return m;
}

struct CodeCase {
  const char* label;
  std::string train_number;
  std::string line_name;
  std::int32_t weighted;
  std::int16_t plain;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.label; }

// Sums worked out by hand from the 25 characters.
//   "1536firenze_bologna" + "ppzzqq": plain 2489, weighted 35148 (above 16 bits).
//   "ppzzqqyyrrxxsswwttvvuukkj":      plain 2894, weighted 37340.
//   "firenze_bologna1536" + "ppzzqq": plain 2489, weighted 31901.
//   25 x 'a' (97):                    plain 2425, weighted 97 x 325 = 31525.
//   "1536firenze_bologn" + 0xE8 + "ppzzqq" (0xE8 = 232 in place of 'a' = 97, position 19):
//                                     plain 2489 + 135 = 2624, weighted 35148 + 19 x 135 = 37713.
//   25 x 0xFF:                        plain 6375, weighted 255 x 325 = 82875.
const CodeCase kCodes[] = {
    {"embedded_identity", "1536", "Firenze_Bologna", 35148, 2489},
    {"upper_case_identity", "1536", "FIRENZE_BOLOGNA", 35148, 2489},
    {"identity_split_elsewhere", "1536firenze", "_bologna", 35148, 2489},
    {"empty_identity_uses_filler", "", "", 37340, 2894},
    {"line_name_first", "Firenze_Bologna", "1536", 31901, 2489},
    {"exactly_25_characters", "aaaaaaaaaaaaa", "aaaaaaaaaaaa", 31525, 2425},
    {"longer_identity_cut_at_25", "aaaaaaaaaaaaaaaaaaaa", "aaaaaaaaaaZZZ", 31525, 2425},
    {"windows_1252_byte", "1536", "firenze_bologn\xE8", 37713, 2624},
    {"highest_byte_everywhere", std::string(25, '\xFF'), "", 82875, 6375},
};

class CompetitionCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CompetitionCodes, WeightedAndPlainSums) {
  const CodeCase& c = GetParam();
  const ScenarioModel m = with_identity(c.train_number, c.line_name);
  EXPECT_EQ(codice_gara_st(m), c.weighted);
  EXPECT_EQ(codice_gara_og(m), c.plain);
}

INSTANTIATE_TEST_SUITE_P(Codes, CompetitionCodes, ::testing::ValuesIn(kCodes),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CompetitionCodes, KeyIsTrainNumberThenLineNameLowerCasedThenFiller) {
  EXPECT_EQ(competition_key("1536", "Firenze_Bologna"), "1536firenze_bolognappzzqqyyrrxxsswwttvvuukkjj");
  EXPECT_EQ(competition_key("", "").size(), 26u);
}

TEST(CompetitionCodes, OnlyTheIdentityCopiesInTheHeaderCount) {
  // The scenario identity itself and every other header field play no part.
  ScenarioModel m = with_identity("1536", "Firenze_Bologna");
  m.identity = {"Roma_Napoli", "42"};
  m.header[84].number1 = 135;
  m.header[80].text = "(VIADOTTO)";
  m.track.assign(10, TrackCell{});
  m.track_upper = 9;
  EXPECT_EQ(codice_gara_st(m), 35148);
  EXPECT_EQ(codice_gara_og(m), 2489);
}

}  // namespace
}  // namespace sb
