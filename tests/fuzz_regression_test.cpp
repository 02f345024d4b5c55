// Replays the fuzz targets' seed corpora and every kept crash input through the
// same runs the fuzz targets make, so that a fault once found stays fixed and
// the properties the fuzzers check hold for the seeds in the ordinary build.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "fuzz/decompile_harness.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/http_harness.h"
#include "fuzz/lsp_harness.h"
#include "model/error_catalogue.h"
#include "tests/test_paths.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using TargetRun = std::function<fuzz::Faults(std::string_view)>;

const std::map<std::string, TargetRun>& targets() {
  static const std::map<std::string, TargetRun> runs = {
      {"fuzz_field_reader", fuzz::run_field_reader},
      {"fuzz_line_description", fuzz::run_line_description},
      {"fuzz_train_description", fuzz::run_train_description},
      {"fuzz_compile_step", fuzz::run_compile_step},
      {"fuzz_decoder", fuzz::run_decoder},
      {"fuzz_decompile", fuzz::run_decompile},
      {"fuzz_picture", fuzz::run_picture},
      {"fuzz_lsp_messages", fuzz::run_lsp_messages},
      {"fuzz_preview_requests", fuzz::run_preview_requests},
  };
  return runs;
}

const fs::path& fuzz_dir() {
  static const fs::path dir = fs::path(test::source_folder()) / "fuzz";
  return dir;
}

/// Every file under fuzz/corpus/<target>/ and fuzz/regressions/<target>/, as
/// found when the test runs, so that a newly kept input is replayed at once.
std::vector<fs::path> kept_inputs(const std::string& target) {
  std::vector<fs::path> files;
  for (const char* kind : {"corpus", "regressions"}) {
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(fuzz_dir() / kind / target, missing)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string joined(const fuzz::Faults& faults) {
  std::ostringstream out;
  for (const std::string& fault : faults) out << "\n  " << fault;
  return out.str();
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, EveryKeptInputKeepsEveryProperty) {
  const TargetRun& run = targets().at(GetParam());
  for (const fs::path& file : kept_inputs(GetParam())) {
    SCOPED_TRACE(file.string());
    const std::string bytes = read_bytes(file);
    fuzz::Faults faults;
    EXPECT_NO_THROW(faults = run(bytes));
    EXPECT_EQ(joined(faults), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values("fuzz_field_reader", "fuzz_line_description", "fuzz_train_description",
                                           "fuzz_compile_step", "fuzz_decoder", "fuzz_decompile", "fuzz_picture",
                                           "fuzz_lsp_messages", "fuzz_preview_requests"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param.substr(5); });

// A misplaced folder would make the replay above pass on nothing.
TEST(FuzzCorpus, EveryTargetHasSeeds) {
  for (const auto& [target, run] : targets()) {
    const fs::path dir = fuzz_dir() / "corpus" / target;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    EXPECT_GE(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3) << dir;
  }
  EXPECT_TRUE(fs::is_regular_file(fuzz_dir() / "keywords.dict"));
}

// The embedded descriptions as the build writes them now, should they drift
// from the copies kept in the corpus.
TEST(FuzzCorpus, CurrentEmbeddedDescriptionsKeepEveryProperty) {
  const std::string& line = fuzz::embedded_line();
  const std::string& train = fuzz::embedded_train();
  EXPECT_EQ(joined(fuzz::run_line_description(line)), "");
  EXPECT_EQ(joined(fuzz::run_train_description(train)), "");
  EXPECT_EQ(joined(fuzz::run_compile_step(line + '\0' + train)), "");
}

// The checks must be able to fail: a model that breaks them is reported.
TEST(FuzzHarness, ChecksReportABrokenModel) {
  const ScenarioIdentity id = embedded_identity();
  MemoryFolder folder;
  folder.replace(id.line_description_file(), "left behind");
  ScenarioModel m;
  m.identity = id;
  m.compile_flag = 1;
  m.route_length = 17000;
  m.track_upper = 340;
  m.track.assign(100, TrackCell{});  // U + 1 would be 341
  m.track[5].type = 7;               // no such cell type
  m.error_code = 23;                 // not a code of the catalogue
  fuzz::Faults faults;
  fuzz::detail::check_parsed(faults, m, folder, false, false);
  const std::string all = joined(faults);
  EXPECT_NE(all.find("track holds 100 cells"), std::string::npos) << all;
  EXPECT_NE(all.find("grid does not hold"), std::string::npos) << all;
  EXPECT_NE(all.find("cell type 7 in cell 5"), std::string::npos) << all;
  EXPECT_NE(all.find("error code 23 is not catalogued"), std::string::npos) << all;
  EXPECT_NE(all.find("line description was not deleted"), std::string::npos) << all;
}

TEST(FuzzHarness, TrainDescriptionStaysOnlyAfterAReturnOfTheLineHalf) {
  const ScenarioIdentity id = embedded_identity();
  struct Case {
    int code;
    bool train_left;
    bool broken;
  };
  for (const Case c :
       {Case{kCurveWithoutClass, true, false}, Case{kCurveWithoutClass, false, true}, Case{kBeyondTrack, true, true},
        Case{kBeyondTrack, false, false}, Case{kRunTimeFailure, true, true}, Case{kNoGeneralSection, true, false}}) {
    MemoryFolder folder;
    if (c.train_left) folder.replace(id.train_description_file(), "[generale]");
    ScenarioModel m;
    m.identity = id;
    m.error_code = c.code;
    fuzz::Faults faults;
    fuzz::detail::check_parsed(faults, m, folder, true, false);
    const bool reported = joined(faults).find("train description") != std::string::npos;
    EXPECT_EQ(reported, c.broken) << "code " << c.code << (c.train_left ? ", left" : ", deleted");
  }
}

TEST(FuzzHarness, AFailingReadEndsTheFieldReaderRunWithoutAFault) {
  // Plan: text, then 8-bit; the 8-bit field holds 300.
  EXPECT_EQ(joined(fuzz::run_field_reader(std::string("\x02\x00\x03", 3) + "a, 300")), "");
  EXPECT_EQ(joined(fuzz::run_field_reader("")), "");
}

TEST(FuzzHarness, CompileStepInputSplitsAtTheFirstZeroByteElseAtTheMarker) {
  const std::string marker(fuzz::kPairMarker);
  struct Case {
    std::string input;
    std::string line;
    std::string train;
    bool has_train;
  };
  const Case cases[] = {
      {std::string("L\0T\0U", 5), "L", std::string("T\0U", 3), true},
      {"L" + marker + "T" + std::string(1, '\0') + "U", "L" + marker + "T", "U", true},
      {"L" + marker + "T" + marker, "L", "T" + marker, true},
      {std::string("\0", 1), "", "", true},
      {"only a line", "only a line", "", false},
  };
  for (const Case& c : cases) {
    const fuzz::Pair pair = fuzz::split_pair(c.input);
    EXPECT_EQ(pair.line, c.line);
    EXPECT_EQ(pair.train, c.train);
    EXPECT_EQ(pair.has_train, c.has_train);
  }
}

TEST(FuzzHarness, ATextTooLongForTheProfileIsNoFault) {
  // A quote never closed runs to the end of the file: the board text is longer
  // than the 16-bit length the profile can hold, which the parser refuses as it
  // reads it; the files written then read back.
  const std::string line = "[generale]\r\nlunghezza percorso, 10000\r\n[cartelli]\r\ncartello_indicatore, 1000, \"" +
                           std::string(70000, 'x');
  const std::string train = "[generale]\r\nvelocita, 0, 100\r\n[fine]\r\n";
  EXPECT_EQ(joined(fuzz::run_compile_step(line + '\0' + train)), "");
}

TEST(FuzzHarness, AHeaderTextLongerThanItsRecordIsReported) {
  ScenarioModel m = fuzz::detail::fresh_model();
  m.header[80].text = std::string(kLongestText + 1, 'x');
  MemoryFolder folder;
  fuzz::Faults faults;
  fuzz::detail::check_parsed(faults, m, folder, false, false);
  EXPECT_NE(joined(faults).find("header entry 80 holds a text of 32768 bytes"), std::string::npos) << joined(faults);
}

TEST(FuzzHarness, APictureWithABadNumberIsReported) {
  struct Case {
    std::string attributes;
    std::string text;
    bool broken;
  };
  const Case cases[] = {
      {"x=\"1\" y=\"-2.5\"", "2 km", false},
      {"x=\"1e+300\" y=\"0\"", "2 km", true},
      {"x=\"12.25\" y=\"0\"", "2 km", true},
      {"x=\"1\" y=\"-\"", "2 km", true},
      {"x=\"1\" y=\"0\"", "9999999999999999999999999 km", true},
      {"x=\"1\" y=\"0\"", "2\x01 km", true},
      {"x=\"1\" y=\"0\"", "2 \xEF\xBF\xBD km", true},  // U+FFFD: not a text the picture writes
      {"x=\"1\" y=\"0\"", "2 \xE0\x6C km", true},      // not UTF-8
  };
  for (const Case& c : cases) {
    const std::string svg = "<?xml version=\"1.0\"?>\n<svg width=\"10\" height=\"5.5\">\n<text " + c.attributes + ">" +
                            c.text + "</text>\n</svg>\n";
    fuzz::Faults faults;
    fuzz::detail::check_picture(faults, svg);
    EXPECT_EQ(!faults.empty(), c.broken) << svg << joined(faults);
  }
}

}  // namespace
}  // namespace sb
