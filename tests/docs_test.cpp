// The guides in docs/ against the program: every error code has its row, the
// links the diagnostics and --help print lead somewhere, and the links
// between the pages resolve.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/error_catalogue.h"
#include "views/diagnostic.h"

namespace sb {
namespace {

const std::filesystem::path kSourceDir = SB_SOURCE_DIR;
constexpr int kHighestCode = 1300;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::set<int> known_codes() {
  std::set<int> codes;
  for (int code = 0; code <= kHighestCode; ++code) {
    if (!error_meaning(code).empty()) codes.insert(code);
  }
  return codes;
}

/// A row of errors.md: the anchor the diagnostics link to, then the code.
const std::regex& anchored_row() {
  static const std::regex row(R"re(^\| <a id="error-(\d+)"></a>(\d+) \|)re");
  return row;
}

/// Table rows of errors.md that open with an anchor: code of the anchor -> rows.
std::map<int, std::vector<std::string>> anchored_rows() {
  std::map<int, std::vector<std::string>> rows;
  for (const std::string& line : lines_of(read_file(kSourceDir / "docs/errors.md"))) {
    std::smatch m;
    if (std::regex_search(line, m, anchored_row())) rows[std::stoi(m[1])].push_back(line);
  }
  return rows;
}

/// The anchor a heading gets: lower case, punctuation dropped, blanks as hyphens.
std::string heading_anchor(const std::string& heading) {
  std::string anchor;
  for (char c : heading) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_') anchor += static_cast<char>(std::tolower(u));
    if (c == ' ') anchor += '-';
  }
  return anchor;
}

/// Every place a link into `text` may name: explicit ids and headings outside code blocks.
std::set<std::string> anchors_of(const std::string& text) {
  static const std::regex id(R"re(<a id="([^"]+)"></a>)re");
  std::set<std::string> anchors;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
    anchors.insert((*it)[1]);
  }
  bool in_code = false;
  for (const std::string& line : lines_of(text)) {
    if (line.rfind("```", 0) == 0) in_code = !in_code;
    if (in_code || line.empty() || line[0] != '#') continue;
    const auto text_start = line.find_first_not_of('#');
    if (text_start == std::string::npos || line[text_start] != ' ') continue;
    anchors.insert(heading_anchor(line.substr(text_start + 1)));
  }
  return anchors;
}

struct Link {
  std::string target;  ///< as written
  std::filesystem::path file;
  std::string anchor;  ///< empty when the link names the file only
};

/// The relative links of a markdown page, resolved against its folder.
std::vector<Link> relative_links(const std::filesystem::path& page) {
  static const std::regex link(R"re(\]\(([^)\s]+)\))re");
  const std::string text = read_file(page);
  std::vector<Link> links;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[1];
    if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
    const auto hash = target.find('#');
    const std::string file = target.substr(0, hash);
    const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
    links.push_back({target, file.empty() ? page : page.parent_path() / file, anchor});
  }
  return links;
}

std::string program_help() {
  const std::string command = std::string("\"") + SB_EXECUTABLE + "\" --help 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

TEST(ErrorsPage, EveryCodeTheCatalogueKnowsHasExactlyOneAnchoredRow) {
  const auto rows = anchored_rows();
  const std::set<int> codes = known_codes();
  ASSERT_FALSE(codes.empty());
  for (int code : codes) {
    const auto found = rows.find(code);
    ASSERT_NE(found, rows.end()) << "docs/errors.md has no row for error " << code;
    EXPECT_EQ(found->second.size(), 1u) << "error " << code << " has several rows";
  }
}

TEST(ErrorsPage, EveryRowIsACodeTheCatalogueKnows) {
  for (const auto& [code, rows] : anchored_rows()) {
    EXPECT_FALSE(error_meaning(code).empty())
        << "docs/errors.md explains error " << code << ", which the program never reports";
  }
}

TEST(ErrorsPage, RowsNameTheCodeOfTheirAnchorAndFillEveryColumn) {
  for (const std::string& line : lines_of(read_file(kSourceDir / "docs/errors.md"))) {
    std::smatch m;
    if (!std::regex_search(line, m, anchored_row())) continue;
    EXPECT_EQ(m[1], m[2]) << line;
    // Code, meaning, what the tool did, how to fix: five bars, every cell filled.
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 5) << line;
    EXPECT_EQ(line.find("|  |"), std::string::npos) << line;
    EXPECT_EQ(line.find("| |"), std::string::npos) << line;
  }
}

TEST(ErrorsPage, DiagnosticLinksLeadToTheRowOfTheirCode) {
  const std::string prefix = "docs/errors.md#";
  const std::set<std::string> anchors = anchors_of(read_file(kSourceDir / "docs/errors.md"));
  for (int code : known_codes()) {
    const std::string link = error_help_anchor(code);
    ASSERT_EQ(link.rfind(prefix, 0), 0u) << link;
    EXPECT_TRUE(anchors.count(link.substr(prefix.size()))) << link;
  }
}

TEST(Guides, DiagnosticsQuotedInTheGuidesUseTheCatalogueMeaningAndLink) {
  static const std::regex quoted(R"re(error (\d+): (.*) \[docs/errors\.md#error-(\d+)\])re");
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir / "docs")) {
    if (entry.path().extension() != ".md") continue;
    for (const std::string& line : lines_of(read_file(entry.path()))) {
      std::smatch m;
      if (!std::regex_search(line, m, quoted)) continue;
      ++found;
      const int code = std::stoi(m[1]);
      EXPECT_EQ(m[3], m[1]) << line;
      const std::string meaning(error_meaning(code));
      EXPECT_FALSE(meaning.empty()) << line;
      EXPECT_EQ(m[2].str().rfind(meaning, 0), 0u) << entry.path().filename() << ": " << line;
    }
  }
  EXPECT_GT(found, 0);
}

TEST(Guides, HelpNamesOnlyGuidesThatExist) {
  const std::string help = program_help();
  static const std::regex guide(R"re(docs/[A-Za-z0-9_./-]+\.md)re");
  std::set<std::string> named;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), guide); it != std::sregex_iterator(); ++it) {
    named.insert(it->str());
  }
  EXPECT_EQ(named, (std::set<std::string>{"docs/errors.md", "docs/formats.md", "docs/tutorial.md"})) << help;
  for (const std::string& page : named) EXPECT_TRUE(std::filesystem::exists(kSourceDir / page)) << page;
}

TEST(Guides, ReadmeLinksToTheThreeGuides) {
  std::set<std::string> targets;
  for (const Link& link : relative_links(kSourceDir / "README.md")) targets.insert(link.target);
  for (const char* page : {"docs/formats.md", "docs/errors.md", "docs/tutorial.md"}) {
    EXPECT_TRUE(targets.count(page)) << "README.md does not link to " << page;
  }
}

TEST(Guides, EveryRelativeLinkResolves) {
  std::vector<std::filesystem::path> pages = {kSourceDir / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir / "docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  ASSERT_GE(pages.size(), 4u);
  for (const auto& page : pages) {
    for (const Link& link : relative_links(page)) {
      const std::string where = page.filename().string() + ": " + link.target;
      ASSERT_TRUE(std::filesystem::exists(link.file)) << where;
      if (link.anchor.empty()) continue;
      EXPECT_TRUE(anchors_of(read_file(link.file)).count(link.anchor)) << where;
    }
  }
}

}  // namespace
}  // namespace sb
