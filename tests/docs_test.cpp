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
#include <nlohmann/json.hpp>

#include "model/code_explanation.h"
#include "model/error_catalogue.h"
#include "tests/doc_blocks.h"
#include "views/diagnostic.h"
#include "tests/cli_fixture.h"
#include "tests/test_paths.h"

namespace sb {
namespace {

using test::kSourceDir;
// Upper end of the scan for catalogue codes: numbers 0 through 1300 inclusive are tried. A code
// the catalogue knows above this value would be missed by known_codes and by the explain test, so
// both would still pass.
constexpr int kHighestCode = 1300;

// The file is read in binary mode, so CR characters stay and lines_of sees the bytes as written. A
// missing file gives an empty string instead of an exception, and the tests then fail on what they
// cannot find.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using test::lines_of;

// A code counts as known when error_meaning gives a non-empty text for it. The result is ordered
// ascending, and the page tests below iterate it in that order.
std::set<int> known_codes() {
  std::set<int> codes;
  for (int code = 0; code <= kHighestCode; ++code) {
    if (!error_meaning(code).empty()) codes.insert(code);
  }
  return codes;
}

/// A row of errors.md: the anchor the diagnostics link to, then the code.
const std::regex& anchored_row() {
  // Group 1 is the number in the anchor id and group 2 is the code shown in the first cell. Both
  // are captured so the rows test can require them to agree. A row written as "| <a
  // id="error-16"></a>16 |" matches. The regex is static, so it is compiled once for all callers.
  static const std::regex row(R"re(^\| <a id="error-(\d+)"></a>(\d+) \|)re");
  return row;
}

/// Table rows of errors.md that open with an anchor: code of the anchor -> rows.
std::map<int, std::vector<std::string>> anchored_rows() {
  std::map<int, std::vector<std::string>> rows;
  // Rows are keyed by the anchor number, and duplicates collect in the vector, so the exactly-one
  // test can count them instead of keeping only the last.
  for (const std::string& line : lines_of(read_file(kSourceDir / "docs/errors.md"))) {
    std::smatch m;
    if (std::regex_search(line, m, anchored_row())) rows[std::stoi(m[1])].push_back(line);
  }
  return rows;
}

/// The anchor a heading gets: lower case, punctuation dropped, blanks as hyphens.
std::string heading_anchor(const std::string& heading) {
  // Each space becomes its own hyphen, so two blanks give two hyphens. Anything other than ASCII
  // letters, digits, '-' and '_' is dropped. In the default C locale this includes bytes above
  // 127. Example: "W11: unused value" becomes "w11-unused-value".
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
  // Explicit ids are collected from the whole text, fenced code included. Headings below are taken
  // only outside fences.
  static const std::regex id(R"re(<a id="([^"]+)"></a>)re");
  std::set<std::string> anchors;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it) {
    anchors.insert((*it)[1]);
  }
  bool in_code = false;
  for (const std::string& line : lines_of(text)) {
    // A fence line flips the state before the checks. The opening fence itself is then skipped
    // because the line is in code, and the closing one is skipped because it does not start with
    // '#'.
    if (line.rfind("```", 0) == 0) in_code = !in_code;
    if (in_code || line.empty() || line[0] != '#') continue;
    // Only '#' characters followed by a space make a heading. "#tag" and a line of bare '#' are
    // passed over.
    const auto text_start = line.find_first_not_of('#');
    if (text_start == std::string::npos || line[text_start] != ' ') continue;
    anchors.insert(heading_anchor(line.substr(text_start + 1)));
  }
  return anchors;
}

// One link target split into the file it names and the part after '#'.
struct Link {
  std::string target;  ///< as written
  std::filesystem::path file;
  std::string anchor;  ///< empty when the link names the file only
};

/// The relative links of a markdown page, resolved against its folder.
std::vector<Link> relative_links(const std::filesystem::path& page) {
  // Captures the target of "](target)". A target holding a blank or ')' is not matched at all, and
  // image links match the same way as text links.
  static const std::regex link(R"re(\]\(([^)\s]+)\))re");
  const std::string text = read_file(page);
  std::vector<Link> links;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
    const std::string target = (*it)[1];
    // Anything with a scheme, and mailto: addresses, is left to the outside world. Only links
    // inside the repository are checked.
    if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
    const auto hash = target.find('#');
    // substr with npos keeps the whole target when there is no '#'. "errors.md#error-16" splits
    // into "errors.md" and "error-16", while "#error-16" gives an empty file, which resolves to
    // the page itself.
    const std::string file = target.substr(0, hash);
    const std::string anchor = hash == std::string::npos ? "" : target.substr(hash + 1);
    links.push_back({target, file.empty() ? page : page.parent_path() / file, anchor});
  }
  return links;
}

std::string program_help() {
  // The shell runs the built program. The path is quoted so blanks in it survive, and 2>&1 puts
  // help printed on stderr into the same text.
  const std::string command = std::string("\"") + test::program_file() + "\" --help 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  // If the pipe cannot be opened, the result is empty. The help test then fails on the set
  // comparison instead of crashing.
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  // The exit status from pclose is ignored. Only the printed text matters here.
  pclose(pipe);
  return output;
}

TEST(ErrorsPage, EveryCodeTheCatalogueKnowsHasExactlyOneAnchoredRow) {
  const auto rows = anchored_rows();
  const std::set<int> codes = known_codes();
  // Guards against passing with nothing checked, for example when error_meaning returns empty for
  // every number.
  ASSERT_FALSE(codes.empty());
  for (int code : codes) {
    const auto found = rows.find(code);
    // ASSERT ends the test at the first missing code, so the page is fixed one row at a time.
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

// The same rows as anchored_rows, checked for shape. The anchor number must equal the shown code,
// and no cell may be left empty.
TEST(ErrorsPage, RowsNameTheCodeOfTheirAnchorAndFillEveryColumn) {
  for (const std::string& line : lines_of(read_file(kSourceDir / "docs/errors.md"))) {
    std::smatch m;
    if (!std::regex_search(line, m, anchored_row())) continue;
    EXPECT_EQ(m[1], m[2]) << line;
    // Code, meaning, what the tool did, how to fix: five bars, every cell filled.
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 5) << line;
    // An empty cell written with one or two blanks between the bars fails here.
    EXPECT_EQ(line.find("|  |"), std::string::npos) << line;
    EXPECT_EQ(line.find("| |"), std::string::npos) << line;
  }
}

TEST(ErrorsPage, DiagnosticLinksLeadToTheRowOfTheirCode) {
  const std::string prefix = "docs/errors.md#";
  const std::set<std::string> anchors = anchors_of(read_file(kSourceDir / "docs/errors.md"));
  for (int code : known_codes()) {
    // Every help link must be "docs/errors.md#" plus an anchor that anchors_of finds on that page,
    // such as an explicit "error-16" id.
    const std::string link = error_help_anchor(code);
    ASSERT_EQ(link.rfind(prefix, 0), 0u) << link;
    EXPECT_TRUE(anchors.count(link.substr(prefix.size()))) << link;
  }
}

/// True when `message` starts with the meaning of `code` or of one of its causes.
bool starts_with_a_meaning(const std::string& message, int code) {
  // Tries cause indexes 0 to 2. An empty meaning is skipped because rfind("", 0) is 0, and an
  // empty prefix would match any message.
  for (int cause = 0; cause <= 2; ++cause) {
    const std::string meaning(error_cause_meaning(code, cause));
    if (!meaning.empty() && message.rfind(meaning, 0) == 0) return true;
  }
  return false;
}

TEST(Guides, DiagnosticsQuotedInTheGuidesUseTheCatalogueMeaningAndLink) {
  // Matches a quoted diagnostic such as "error 16: text [scenario_builder explain 16]". The number
  // after "error" and the one in the explain hint are captured separately so they can be compared.
  // The second pattern is for warning codes, which carry a W on both numbers.
  static const std::regex quoted(R"re(error (\d+): (.*) \[scenario_builder explain (\d+)\])re");
  static const std::regex warned(R"re((?:warning|error) W(\d+): (.*) \[scenario_builder explain W(\d+)\])re");
  int found = 0;
  int warnings = 0;
  // Pages are README.md and the .md files directly in docs/. Subfolders are not searched.
  std::vector<std::filesystem::path> pages = {kSourceDir / "README.md"};
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir / "docs")) {
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  }
  for (const auto& page : pages) {
    for (const std::string& line : lines_of(read_file(page))) {
      std::smatch m;
      if (std::regex_search(line, m, quoted)) {
        ++found;
        const int code = std::stoi(m[1]);
        EXPECT_EQ(m[3], m[1]) << line;
        EXPECT_FALSE(error_meaning(code).empty()) << line;
        // A description that could not be read is said in the words of the value at fault.
        if (code != kRunTimeFailure) {
          EXPECT_TRUE(starts_with_a_meaning(m[2].str(), code)) << page.filename() << ": " << line;
        }
      }
      if (std::regex_search(line, m, warned)) {
        ++warnings;
        EXPECT_EQ(m[3], m[1]) << line;
        const std::string meaning(warning_meaning(std::stoi(m[1])));
        EXPECT_FALSE(meaning.empty()) << line;
        // A quoted warning must start with the catalogue meaning followed by ": ", not merely with
        // the meaning.
        EXPECT_EQ(m[2].str().rfind(meaning + ": ", 0), 0u) << page.filename() << ": " << line;
      }
    }
  }
  // Both counts must be positive, so the test cannot pass when the patterns stop matching
  // anything.
  EXPECT_GT(found, 0);
  EXPECT_GT(warnings, 0);
}

TEST(Guides, HelpNamesOnlyGuidesThatExist) {
  const std::string help = program_help();
  static const std::regex guide(R"re(docs/[A-Za-z0-9_./-]+\.md)re");
  std::set<std::string> named;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), guide); it != std::sregex_iterator(); ++it) {
    named.insert(it->str());
  }
  // The set must be exactly these three, so help naming a fourth guide fails even if that guide
  // exists.
  EXPECT_EQ(named, (std::set<std::string>{"docs/errors.md", "docs/formats.md", "docs/tutorial.md"})) << help;
  for (const std::string& page : named) EXPECT_TRUE(std::filesystem::exists(kSourceDir / page)) << page;
}

TEST(Guides, ReadmeLinksToTheThreeGuides) {
  std::set<std::string> targets;
  // Targets are compared as written. "./docs/formats.md" or "docs/formats.md#x" would not count as
  // the bare path.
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
  // README plus at least the three guides, so a wrong source folder cannot pass with nothing read.
  ASSERT_GE(pages.size(), 4u);
  for (const auto& page : pages) {
    for (const Link& link : relative_links(page)) {
      const std::string where = page.filename().string() + ": " + link.target;
      // ASSERT stops at a missing file, since reading its anchors would give an empty set and only
      // add a misleading second failure.
      ASSERT_TRUE(std::filesystem::exists(link.file)) << where;
      if (link.anchor.empty()) continue;
      EXPECT_TRUE(anchors_of(read_file(link.file)).count(link.anchor)) << where;
    }
  }
}

// ---- Warnings, explain and the help line: the page is the one source -----------

/// Rows of the warnings table: `| <a id="warning-wN"></a>WN |`.
std::map<int, int> warning_rows() {
  // The anchor id uses a lower-case 'w' and the shown code an upper-case 'W'. The value counts
  // rows per warning number. Row shape is also checked here, as a side effect of collecting.
  static const std::regex row(R"re(^\| <a id="warning-w(\d+)"></a>W(\d+) \|)re");
  std::map<int, int> rows;
  for (const std::string& line : lines_of(read_file(kSourceDir / "docs/errors.md"))) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    EXPECT_EQ(m[1], m[2]) << line;
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), 5) << line;
    ++rows[std::stoi(m[1])];
  }
  return rows;
}

TEST(ErrorsPage, EveryWarningHasExactlyOneRowAndEveryRowIsAWarning) {
  const std::map<int, int> rows = warning_rows();
  // Warnings are numbered without gaps from 1 to kHighestWarning. A missing number counts as 0
  // rows and a repeated one as 2, and both fail.
  for (int number = 1; number <= kHighestWarning; ++number) {
    EXPECT_EQ(rows.count(number) ? rows.at(number) : 0, 1) << "W" << number;
  }
  for (const auto& [number, count] : rows) EXPECT_FALSE(warning_meaning(number).empty()) << "W" << number;
}

// The program reads the page it was built with: every code and warning has
// its row there, with every column filled.
TEST(ErrorsPage, TheProgramExplainsEveryCodeAndWarningFromThePage) {
  // Expected order is the known error codes ascending, then W1 upward. explained_codes must return
  // exactly this sequence.
  std::vector<std::string> expected;
  for (int code = 0; code <= kHighestCode; ++code) {
    if (!error_meaning(code).empty()) expected.push_back(std::to_string(code));
  }
  for (int number = 1; number <= kHighestWarning; ++number) expected.push_back("W" + std::to_string(number));
  EXPECT_EQ(explained_codes(), expected);
  for (const std::string& code : expected) {
    const auto e = explain_code(code);
    ASSERT_TRUE(e) << code;
    EXPECT_EQ(e->code, code);
    EXPECT_EQ(e->warning, code[0] == 'W');
    EXPECT_FALSE(e->meaning.empty()) << code;
    EXPECT_FALSE(e->second.empty()) << code;
    EXPECT_FALSE(e->how_to_fix.empty()) << code;
    // The text of how_to_fix must contain no markdown link "](" anywhere.
    EXPECT_EQ(e->how_to_fix.find("]("), std::string::npos) << code << ": a link left in " << e->how_to_fix;
  }
  // "14" is not a known code, and the explain command test below relies on this. "W0" lies below
  // the first warning, and an empty string names nothing.
  EXPECT_FALSE(explain_code("14"));
  EXPECT_FALSE(explain_code("W0"));
  EXPECT_FALSE(explain_code(""));
}

TEST(ErrorsPage, ExplainPrintsTheRowOfTheCode) {
  test::Workspace ws;
  // The lower-case "w11" must be accepted both by the program and by explain_code. e->code then
  // gives the form the link is built from.
  for (const char* given : {"16", "w11", "W11"}) {
    const test::Outcome o = ws.run({"explain", given});
    EXPECT_EQ(o.status, 0) << o.err;
    const auto e = explain_code(given);
    ASSERT_TRUE(e);
    EXPECT_NE(o.out.find(e->meaning), std::string::npos) << o.out;
    // The fix must appear as a whole line, prefix and newline included.
    EXPECT_NE(o.out.find("How to fix: " + e->how_to_fix + "\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(code_help_link(e->code)), std::string::npos) << o.out;
  }
  // An unknown code exits with 2, prints nothing on stdout, and quotes the given text on stderr.
  const test::Outcome unknown = ws.run({"explain", "14"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("'14'"), std::string::npos) << unknown.err;
}

// ---- The reports shown in the guides are what the program prints --------------

/// Copies the example descriptions of docs/examples/check into the workspace.
void put_examples(const test::Workspace& ws) {
  // Copies only the files directly in the folder. copy_file fails if a file of that name is
  // already in the work folder.
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir / "docs/examples/check")) {
    std::filesystem::copy_file(entry.path(), ws.dir() / entry.path().filename());
  }
}

/// Runs every "$ scenario_builder ..." of the page's console blocks and
/// compares what it prints; returns how many commands ran.
int replay_console_blocks(const std::filesystem::path& page) {
  // One workspace serves the whole page, so files written by one command are seen by the commands
  // after it.
  const test::Workspace ws;
  put_examples(ws);
  int ran = 0;
  // Starts at -1, so an "echo $?" before any program run shows -1 and fails to match.
  int last_status = -1;
  for (const test::Block& block : test::fenced_blocks(read_file(page))) {
    if (block.info != "console") continue;
    for (const test::ShownCommand& shown : test::shown_commands(block)) {
      const std::string where = page.filename().string() + ":" + std::to_string(shown.line) + ": " + shown.command;
      std::vector<std::string> printed;
      // "echo $?" is answered from the status of the last program run, as a shell would. It is not
      // counted in ran.
      if (shown.command == "echo $?") {
        printed = {std::to_string(last_status)};
      } else {
        // Words are split on blanks with no shell quoting, so a quoted argument holding a blank
        // would arrive as several words.
        std::vector<std::string> words = test::words_of(shown.command);
        EXPECT_EQ(words.front(), "scenario_builder") << where;
        words.erase(words.begin());
        const test::Outcome o = ws.run(words);
        last_status = o.status;
        // Stdout comes before stderr in full. The two are not interleaved in the order they were
        // printed.
        printed = test::split_lines(o.out + o.err);
        ++ran;
      }
      // Compared with test::shows, so a "..." line in the page stands for any run of printed
      // lines.
      EXPECT_TRUE(test::shows(shown.output, printed)) << where << "\nprinted:\n" << ::testing::PrintToString(printed);
    }
  }
  return ran;
}

TEST(Guides, TheReportsOfTheErrorsPageAreWhatTheProgramPrints) {
  EXPECT_GE(replay_console_blocks(kSourceDir / "docs/errors.md"), 1);
}

TEST(Guides, TheReportsOfTheReadmeAreWhatTheProgramPrints) {
  EXPECT_GE(replay_console_blocks(kSourceDir / "README.md"), 1);
}

// The JSON shown on the errors page, spread over lines there, is the object
// the command named above it prints.
TEST(Guides, TheJsonOfTheErrorsPageIsWhatCheckPrints) {
  const std::string page = read_file(kSourceDir / "docs/errors.md");
  // Takes the first backticked "scenario_builder check ... --json ..." on the page. Its words,
  // without the program name, become the arguments.
  static const std::regex named(R"re(`scenario_builder (check [^`]*--json[^`]*)`)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page, m, named));
  const std::vector<std::string> words = test::words_of(m[1]);
  const auto blocks = test::fenced_blocks(page);
  // The first fenced block tagged json is the one compared. Later json blocks are not checked.
  const auto json_block =
      std::find_if(blocks.begin(), blocks.end(), [](const test::Block& b) { return b.info == "json"; });
  ASSERT_NE(json_block, blocks.end());
  std::string shown;
  for (const std::string& line : json_block->lines) shown += line + "\n";
  const test::Workspace ws;
  put_examples(ws);
  const test::Outcome o = ws.run(words);
  // The run must exit with 3.
  EXPECT_EQ(o.status, 3) << o.err;
  // The program must print the object as one line ending in a newline, while the page spreads it
  // over lines.
  ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
  // Compared as parsed values, so whitespace differs freely. Since nlohmann::json keeps object
  // keys sorted, key order does not matter either.
  EXPECT_EQ(nlohmann::json::parse(o.out), nlohmann::json::parse(shown));
}

}  // namespace
}  // namespace sb
