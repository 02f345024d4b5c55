// Replays the fuzz targets' seed corpora and every kept crash input through the
// same runs the fuzz targets make, so that a fault once found stays fixed and
// the properties the fuzzers check hold for the seeds in the ordinary build.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_harness.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using Run = std::function<fuzz::Faults(std::string_view)>;

const std::map<std::string, Run>& targets() {
  static const std::map<std::string, Run> runs = {
      {"fuzz_field_reader", fuzz::run_field_reader},
      {"fuzz_line_description", fuzz::run_line_description},
      {"fuzz_train_description", fuzz::run_train_description},
      {"fuzz_compile_step", fuzz::run_compile_step},
      {"fuzz_decoder", fuzz::run_decoder},
  };
  return runs;
}

const fs::path& fuzz_dir() {
  static const fs::path dir = fs::path(SB_SOURCE_DIR) / "fuzz";
  return dir;
}

struct KeptInput {
  std::string target;
  fs::path file;
  std::string name;  ///< test name: kind, target and file, letters and digits only
};

std::ostream& operator<<(std::ostream& out, const KeptInput& input) { return out << input.file.string(); }

std::string test_name(const std::string& kind, const std::string& target, const fs::path& file) {
  std::string name = kind + "_" + target.substr(std::string("fuzz_").size()) + "_" + file.filename().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

/// Every file under fuzz/corpus/<target>/ and fuzz/regressions/<target>/.
std::vector<KeptInput> kept_inputs() {
  std::vector<KeptInput> inputs;
  for (const char* kind : {"corpus", "regressions"}) {
    for (const auto& [target, run] : targets()) {
      const fs::path dir = fuzz_dir() / kind / target;
      std::error_code missing;
      for (const auto& entry : fs::directory_iterator(dir, missing)) {
        if (entry.is_regular_file()) inputs.push_back({target, entry.path(), test_name(kind, target, entry.path())});
      }
    }
  }
  std::sort(inputs.begin(), inputs.end(), [](const KeptInput& a, const KeptInput& b) { return a.name < b.name; });
  return inputs;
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

class FuzzReplay : public ::testing::TestWithParam<KeptInput> {};

TEST_P(FuzzReplay, KeepsEveryProperty) {
  const KeptInput& input = GetParam();
  const std::string bytes = read_bytes(input.file);
  fuzz::Faults faults;
  ASSERT_NO_THROW(faults = targets().at(input.target)(bytes)) << input.file;
  EXPECT_TRUE(faults.empty()) << input.file << joined(faults);
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzReplay, ::testing::ValuesIn(kept_inputs()),
                         [](const ::testing::TestParamInfo<KeptInput>& info) { return info.param.name; });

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
  m.track[5].type = 7;              // no such cell type
  m.error_code = 23;                // not a code of the catalogue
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
  for (const Case c : {Case{kCurveWithoutClass, true, false}, Case{kCurveWithoutClass, false, true},
                       Case{kBeyondTrack, true, true}, Case{kBeyondTrack, false, false},
                       Case{kRunTimeFailure, true, true}, Case{kNoGeneralSection, true, false}}) {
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

}  // namespace
}  // namespace sb
