// The facts of the binary format (the 50 m cell, the 24 warning cells, the
// 150 m join, the 1500 m threshold, the raised signal time 101, …) are named
// once, in model/track.h and model/header.h; the compiler, the decompiler,
// the views and the page read them from there. This test reads every code
// file of the program and fails on one of those numbers written bare anywhere
// else, so that an inverse cannot drift from its forward.

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_paths.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

/// The numbers that are facts of the format.
const std::set<std::string> kFormatNumbers = {"50", "24", "150", "1500", "101", "1200", "350", "600", "800"};

/// Where the facts live.
const std::set<std::string> kHomes = {"model/track.h", "model/header.h"};

/// Folders whose numbers are data, not rules: the embedded scenario and the
/// crew documents are written out as they stand.
const std::set<std::string> kDataFolders = {"source", "documents"};

/// A number that is the same digits but another fact; each with its reason.
struct Allowed {
  std::string file;  ///< the file name, so that a move between folders keeps it
  std::string number;
  const char* why;
};
const std::vector<Allowed> kAllowed = {
    {"error_catalogue.h", "24", "error code 24, a number of the catalogue"},
    {"error_catalogue.h", "101", "error code 101, a number of the catalogue"},
    {"editor_outline.h", "24", "the protocol's symbol kind for a constant"},
    {"lsp_message.h", "600", "the largest message body, in MiB"},
    {"lsp_server_options.h", "50", "the debounce of the checks, in milliseconds"},
    {"route_svg.cpp", "50", "the least speed axis, in km/h"},
    {"preview.js", "24", "pixels of the page's layout"},
    {"preview.js", "50", "pixels of the plot, and the least speed axis in km/h"},
    {"preview.js", "800", "the width of a page not laid out yet, in pixels"},
};

bool allowed(const fs::path& file, const std::string& number) {
  for (const Allowed& a : kAllowed) {
    if (a.file == file.filename().string() && a.number == number) return true;
  }
  return false;
}

/// The line without its string and character literals and its comment.
std::string code_of(const std::string& line) {
  static const std::regex literal(R"("(\\.|[^"\\])*"|'(\\.|[^'\\])*')");
  std::string code = std::regex_replace(line, literal, "\"\"");
  const auto comment = code.find("//");
  return comment == std::string::npos ? code : code.substr(0, comment);
}

std::vector<std::string> bare_numbers(const fs::path& file, const std::string& shown) {
  static const std::regex number(R"((^|[^\w.])(\d+)(?![\w.]))");
  std::vector<std::string> found;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string code = code_of(line);
    for (auto it = std::sregex_iterator(code.begin(), code.end(), number); it != std::sregex_iterator(); ++it) {
      const std::string digits = (*it)[2];
      if (kFormatNumbers.count(digits) != 0 && !allowed(file, digits)) {
        found.push_back(shown + ":" + std::to_string(n) + ": bare " + digits + ": " + line);
      }
    }
  }
  return found;
}

/// Every code file of the program's own folders, as a path from the top.
std::vector<std::pair<fs::path, std::string>> program_files() {
  static const std::set<std::string> outside = {"tests", "bench", "fuzz", "docs", "scripts", "cmake"};
  const fs::path top = test::source_folder();
  std::vector<std::pair<fs::path, std::string>> files;
  for (const auto& folder : fs::directory_iterator(top)) {
    const std::string name = folder.path().filename().string();
    if (!folder.is_directory() || name.front() == '.' || outside.count(name) != 0 || kDataFolders.count(name) != 0 ||
        name.rfind("build", 0) == 0 || fs::exists(folder.path() / "CMakeCache.txt")) {
      continue;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
      const auto ext = entry.path().extension();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".js")) continue;
      if (entry.path().string().find("node_modules") != std::string::npos) continue;
      const std::string shown = fs::relative(entry.path(), top).generic_string();
      if (kHomes.count(shown) == 0) files.emplace_back(entry.path(), shown);
    }
  }
  return files;
}

TEST(FormatLiterals, EveryFactOfTheFormatIsNamedInItsHome) {
  const auto files = program_files();
  ASSERT_GT(files.size(), 100u) << "the program's files were not found";
  std::vector<std::string> all;
  for (const auto& [path, shown] : files) {
    for (std::string& f : bare_numbers(path, shown)) all.push_back(std::move(f));
  }
  for (const std::string& f : all) ADD_FAILURE() << f;
  EXPECT_TRUE(all.empty());
}

TEST(FormatLiterals, TheScanSeesABareNumber) {
  // The scan itself: a bare fact is found, the same digits in a string, a
  // comment, a longer number or a decimal are not.
  const fs::path file = fs::path(testing::TempDir()) / "format_literals_probe.cpp";
  {
    std::ofstream out(file, std::ios::binary);
    out << "int a = 50 * cell;\n"
           "const char* s = \"50 m\";  // 50 in a comment\n"
           "int b = 1500 + 2500 + 50.5;\n"
           "int c = x101 + 101;\n";
  }
  const std::vector<std::string> found = bare_numbers(file, "probe");
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].rfind("probe:1: bare 50", 0), 0u) << found[0];
  EXPECT_EQ(found[1].rfind("probe:3: bare 1500", 0), 0u) << found[1];
  EXPECT_EQ(found[2].rfind("probe:4: bare 101", 0), 0u) << found[2];
  fs::remove(file);
}

TEST(FormatLiterals, TheHomesStateTheFacts) {
  // The homes are where the numbers stand: a home without them means the
  // facts moved and this test looks in the wrong place.
  const fs::path top = test::source_folder();
  std::string homes;
  for (const std::string& home : kHomes) {
    std::ifstream in(top / home, std::ios::binary);
    homes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const char* fact : {"kCellLength = 50", "kWarningDistance = 1200", "kWarningThreshold = 1500",
                           "kMountainJoinDistance = 150", "kHighestRaisedTime = 100", "kShortStationAreaAfter = 150"}) {
    EXPECT_NE(homes.find(fact), std::string::npos) << fact;
  }
}

}  // namespace
}  // namespace sb
