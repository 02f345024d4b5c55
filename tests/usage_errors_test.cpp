// Usage errors and failures as a person and a tool see them: a JSON object on
// standard output when --json was asked for, and names and paths from the
// command line or a folder printed with their control characters escaped, so
// that a downloaded folder cannot retitle or clear the terminal.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/cli_fixture.h"
#include "tests/doc_blocks.h"
#include "tests/test_support.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

using test::kTinyLine;
using test::kTinyTrain;

/// The first control character of `text` other than the line feeds that end
/// its lines, or 0.
int raw_control(const std::string& text) {
  // Each byte is cast to unsigned char so that bytes above 0x7F are never read as negative and
  // counted below 0x20. Only the line feed is let through, so a tab or a carriage return counts
  // too: "a\tb\n" returns 9.
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return byte;
  }
  return 0;
}

// Each test gets its own Workspace folder. The constructor seeds it before every test, so every
// JSON and escape case can name these files.
class UsageErrors : public ::testing::Test {
 protected:
  UsageErrors() {
    put("Prova_linea.txt", kTinyLine);
    put("Prova_42-.txt", kTinyTrain);
    // The descriptions are read before their names are judged: these must exist.
    put("treno.txt", kTinyTrain);
    put("X\x1b]0;pwned\x07_linea.txt", kTinyLine);
  }
  Outcome run(const std::vector<std::string>& args) const { return ws_.run(args); }
  // Writes the bytes under the work folder, making any parent folders first so that nested names
  // work, as in the last test. Binary mode writes the CR LF of the descriptions unchanged.
  void put(const std::string& relative, const std::string& bytes) const {
    const fs::path path = ws_.dir() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  fs::path dir() const { return ws_.dir(); }

 private:
  test::Workspace ws_;
};

struct JsonUsageCase {
  const char* label;
  std::vector<std::string> args;  ///< --json is added
  const char* mentions;           ///< a piece of the message
};

// Gives gtest the label to print for a failing parameter, in place of a dump of the struct.
void PrintTo(const JsonUsageCase& c, std::ostream* os) { *os << c.label; }

class JsonUsage : public UsageErrors, public ::testing::WithParamInterface<JsonUsageCase> {};

// Each case runs twice. Without --json it must exit 2 with standard output empty. With --json it
// must exit 2 again and print a one-key object whose "error" text holds `mentions`.
TEST_P(JsonUsage, PrintsOneErrorObjectOnStandardOutputAndTheMessageOnStandardError) {
  std::vector<std::string> args = GetParam().args;
  const Outcome plain = run(args);
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.out, "") << "without --json, standard output stays empty";

  args.push_back("--json");
  const Outcome o = run(args);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find(GetParam().mentions), std::string::npos) << o.err;
  // Exactly one line feed: the object is printed once, on a single line that ends with a newline.
  ASSERT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 1) << o.out;
  const auto j = nlohmann::json::parse(o.out);
  ASSERT_TRUE(j.is_object());
  ASSERT_EQ(j.size(), 1u) << o.out;
  const std::string error = j.at("error").get<std::string>();
  EXPECT_NE(error.find(GetParam().mentions), std::string::npos) << error;
  // Only the first 20 characters are looked for on standard error, so the two streams may differ
  // after them. A message shorter than 20 characters is compared whole, because substr then
  // returns all of it.
  EXPECT_NE(o.err.find(error.substr(0, 20)), std::string::npos) << "the same message on both streams";
}

// The lambda names each instance after its label, so a failure reads as
// EachCommand/JsonUsage.<test>/CompileJobs.
INSTANTIATE_TEST_SUITE_P(
    EachCommand, JsonUsage,
    ::testing::Values(
        JsonUsageCase{"CompileBadName", {"compile", "Prova_linea.txt", "Prova_42-.txt", "--line-name", ".x"}, "'.x'"},
        JsonUsageCase{"CompileJobs", {"compile", "Prova_linea.txt", "Prova_42-.txt", "--jobs", "-1"}, "--jobs"},
        JsonUsageCase{"CompileMissingFile", {"compile"}, "LINE_FILE"},
        JsonUsageCase{"CompileUnknownOption", {"compile", "Prova_linea.txt", "Prova_42-.txt", "--bogus"}, "--bogus"},
        JsonUsageCase{"CheckMax", {"check", "Prova_linea.txt", "Prova_42-.txt", "--max", "0"}, "--max"},
        JsonUsageCase{"CheckNegativeMax", {"check", "Prova_linea.txt", "Prova_42-.txt", "--max", "-3"}, "--max"},
        // A negative number is a value, not an option: the unknown option after it is the one named.
        JsonUsageCase{"CheckUnknownAfterANegativeValue",
                      {"check", "--max", "-3", "--bogus", "Prova_linea.txt", "Prova_42-.txt"}, "'--bogus'"},
        JsonUsageCase{"CheckNoNumber", {"check", "Prova_linea.txt", "treno.txt"}, "--train-number"},
        JsonUsageCase{"DecompileBadNumber", {"decompile", "Prova", "4/2"}, "'4/2'"},
        JsonUsageCase{"DiffBadName", {"diff", ".", ".", "--line-name", "a b"}, "'a b'"},
        JsonUsageCase{"DiffNoScenario", {"diff", "nowhere", "."}, "nowhere"}),
    [](const auto& info) { return std::string(info.param.label); });

struct EscapeCase {
  const char* label;
  std::vector<std::string> args;
  int status;
  const char* shown;  ///< how the hostile bytes appear on standard error
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.label; }

class Escapes : public UsageErrors, public ::testing::WithParamInterface<EscapeCase> {};

// Neither stream may hold a raw control byte, and standard error must hold the escaped form. The
// case therefore fails if the name is dropped rather than escaped.
TEST_P(Escapes, ControlCharactersReachTheTerminalOnlyAsEscapes) {
  const EscapeCase& c = GetParam();
  const Outcome o = run(c.args);
  EXPECT_EQ(o.status, c.status) << o.err;
  EXPECT_EQ(raw_control(o.err), 0) << o.err;
  EXPECT_EQ(raw_control(o.out), 0) << o.out;
  EXPECT_NE(o.err.find(c.shown), std::string::npos) << o.err;
}

// Both strings are defined above the instantiation, so they are built before the case values that
// copy kTitle and keep c_str pointers into kTitleShown. kTitleShown writes each control byte of
// kTitle as a backslash, x and two hex digits.
const std::string kTitle = "X\x1b]0;pwned\x07";
const std::string kTitleShown = "X\\x1b]0;pwned\\x07";

// Status 1 is expected where compile or check cannot read a named file, and 2 for every other
// case, DiffCannotRead included.
INSTANTIATE_TEST_SUITE_P(
    Everywhere, Escapes,
    ::testing::Values(
        EscapeCase{
            "LineName", {"compile", "Prova_linea.txt", "Prova_42-.txt", "--line-name", kTitle}, 2, kTitleShown.c_str()},
        EscapeCase{"TrainNumber",
                   {"check", "Prova_linea.txt", "Prova_42-.txt", "--train-number", kTitle},
                   2,
                   kTitleShown.c_str()},
        EscapeCase{"DecompileName", {"decompile", kTitle, "1"}, 2, kTitleShown.c_str()},
        EscapeCase{"DiffName", {"diff", ".", ".", "--line-name", kTitle}, 2, kTitleShown.c_str()},
        EscapeCase{"PlotName", {"plot", kTitle, "1"}, 2, kTitleShown.c_str()},
        EscapeCase{"NameFromTheFile", {"compile", kTitle + "_linea.txt", "Prova_42-.txt"}, 2, kTitleShown.c_str()},
        EscapeCase{"CannotRead",
                   {"compile", "no\x1b[2J_linea.txt", "Prova_42-.txt", "--line-name", "A", "--out", "o"},
                   1,
                   "'no\\x1b[2J_linea.txt'"},
        EscapeCase{"CheckCannotRead",
                   {"check", "Prova_linea.txt", "no\x1b[2J-.txt", "--train-number", "1"},
                   1,
                   "'no\\x1b[2J-.txt'"},
        EscapeCase{"DiffCannotRead", {"diff", "a\x1b[2J,b\x1b[2J", "."}, 2, "a\\x1b[2J"},
        EscapeCase{"UnknownOption", {"compile", "Prova_linea.txt", "Prova_42-.txt", "--\x1b[2J"}, 2, "--\\x1b[2J"},
        EscapeCase{"UnknownCommand", {"\x1b[2Jcompile"}, 2, "\\x1b[2Jcompile"}),
    [](const auto& info) { return std::string(info.param.label); });

// Both commands take the folder as their only input and must exit 0, escaping its name both in the
// note and in the output.
TEST_F(UsageErrors, AFolderWithHostileNamesIsShownEscapedInItsNotesAndItsTable) {
  const std::string set = "s\x1b[2Jet";
  put(set + "/A_linea.txt", kTinyLine);
  put(set + "/A_1-.txt", kTinyTrain);
  put(set + "/C_3-.txt", kTinyTrain);  // no partner: named in a note
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", set}, {"compile", set, "--out", "o\x1b[2J"}}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 0) << args[0] << ": " << o.err;
    EXPECT_EQ(raw_control(o.err), 0) << o.err;
    EXPECT_EQ(raw_control(o.out), 0) << o.out;
    // The note names the unpaired train by folder and file, with the folder's control byte shown
    // escaped.
    EXPECT_NE(o.err.find("note: s\\x1b[2Jet/C_3-.txt has no partner"), std::string::npos) << o.err;
    // A_linea and A_1- make the one scenario counted. C_3- has no line partner, so it appears only
    // in the note and not in the count.
    EXPECT_TRUE(o.out.ends_with("1 scenario: 0 errors, 0 warnings\n")) << o.out;
  }
}

}  // namespace
}  // namespace sb
