// The files a preview writes with --out are those `compile` writes: a warning
// that `check` counts as an error because content is lost (a misspelt
// keyword's line passed over) still lets the build write them, as it lets
// `compile` write them.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "driver/compile_scenario.h"
#include "preview/preview_build.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"

namespace sb {
namespace {

/// The embedded train with a copy of its first signal line whose keyword is misspelt.
std::string train_with_misspelt_line() {
  std::string text = test::embedded_train_text();
  const std::size_t at = text.find("\r\nsegnale");
  const std::size_t end = text.find("\r\n", at + 2);
  return text.insert(end, "\r\nsegnalle" + text.substr(at + 9, end - at - 9));
}

TEST(PreviewOutput, ALineLostToAMisspeltKeywordStillWritesTheFilesAsCompileDoes) {
  test::TempDir dir;
  const auto src = dir.path() / "src";
  std::filesystem::create_directories(src);
  const std::string train = train_with_misspelt_line();
  std::ofstream(src / "Firenze_Bologna_linea.txt", std::ios::binary) << test::embedded_line_text();
  std::ofstream(src / "Firenze_Bologna_1536-.txt", std::ios::binary) << train;
  CompileRequest compile;
  compile.line_file = (src / "Firenze_Bologna_linea.txt").string();
  compile.train_file = (src / "Firenze_Bologna_1536-.txt").string();
  compile.line_name = "Firenze_Bologna";
  compile.train_number = "1536";
  compile.out_dir = dir.path() / "reference";
  ASSERT_EQ(compile_scenario(compile).exit_status, 0) << "compile writes despite the warning";

  PreviewRequest request{compile.line_file, compile.train_file, "Firenze_Bologna", "1536", dir.path() / "out"};
  const DescriptionPair sources{compile.line_file, compile.train_file, test::embedded_line_text(), train};
  const nlohmann::json built = nlohmann::json::parse(build_preview(request, sources, 1).json);
  ASSERT_EQ(built["errors"], 1) << "check counts the lost line as an error";
  EXPECT_EQ(built["output"]["written"], true) << built["output"].dump();
  for (const char* name : {"Firenze_Bologna_linea.dat", "Firenze_Bologna_1536.sim", "Firenze_Bologna_1536.dat"}) {
    EXPECT_EQ(test::slurp(dir.path() / "out" / name), test::slurp(dir.path() / "reference" / name)) << name;
  }
}

}  // namespace
}  // namespace sb
