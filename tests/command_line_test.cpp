// The command line as a person meets it: "did you mean" for a command or an
// option, `explain` in every spelling of a code, `help`, the colours of a
// terminal, descriptions given the wrong way round, a missing file, and a
// faulty build that leaves the files of the last clean one in place.

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli/colour_choice.h"
#include "cli/did_you_mean.h"
#include "compiler/description_kind.h"
#include "model/code_explanation.h"
#include "tests/cli_fixture.h"
#include "tests/doc_blocks.h"
#include "tests/sha256.h"
#include "tests/test_support.h"
#include "tests/test_paths.h"

namespace sb {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using test::Outcome;

using test::kTinyLine;
using test::kTinyTrain;
using test::kWarnedTrain;
using test::lines_of;
/// A second signal on the first one's cell: error 16 on line 5, column 11.
const std::string kFaultyTrain =
    "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    100\r\n"
    "segnale,  1050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\nsegnale,  1060,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n[fine]\r\n";
/// A clean build with one more signal than kTinyTrain: other bytes in every binary file.
const std::string kOtherTrain =
    "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    100\r\n"
    "segnale,  1050,  1, 5, 1, 0, 0, 0, 0,0,0, 0\r\n[fine]\r\n";

const std::vector<std::string> kBinaries = {"Prova_linea.dat", "Prova_42.sim", "Prova_42.dat"};

// The fixture adds nothing to test::ProgramFolder. The tests below use its put, run, listing and
// dir helpers, each working inside one folder per test.
class CommandLine : public test::ProgramFolder {};

/// The text with every ESC [ … m sequence taken out.
std::string without_colours(const std::string& text) {
  // Built one character at a time, so any text outside an escape sequence keeps its order and
  // bytes.
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An ESC that is the last character, or that is not followed by '[', stays in the output as an
    // ordinary character.
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // The search runs from the ESC to the first 'm' after it. So "\x1b[1;31merror" becomes
      // "error", and the 'm' is dropped as well.
      const std::size_t m = text.find('m', i);
      if (m != std::string::npos) {
        // Setting i to the 'm' and continuing lets the loop's ++i step past it. If no 'm' follows,
        // nothing is skipped and the ESC is copied.
        i = m;
        continue;
      }
    }
    plain += text[i];
  }
  return plain;
}

// ---- Did you mean ------------------------------------------------------------

TEST(DidYouMean, DistanceCountsASwapOfNeighboursAsOneEdit) {
  // One expected distance per pair. The same value must hold in both directions.
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  // "complie" against "compile" is a swap of neighbours and counts 1, where insert/delete/replace
  // alone would count 2. "ocmpiel" is two such swaps. "" against "json" needs four insertions.
  for (const Case& c : {Case{"compile", "compile", 0}, Case{"compil", "compile", 1}, Case{"complie", "compile", 1},
                        Case{"cmpile", "compile", 1}, Case{"compilee", "compile", 1}, Case{"ocmpiel", "compile", 2},
                        Case{"", "json", 4}, Case{"jsn", "json", 1}, Case{"abc", "xyz", 3}, Case{"ab", "ba", 1}}) {
    EXPECT_EQ(typing_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    // Swapping the arguments must give the same number, so the distance has to be symmetric.
    EXPECT_EQ(typing_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
  }
}

// A name is offered only at distance 2 or less, and only if that distance is below the word's
// length. "ls" is 1 from "lsp" and 1 < 2, so it is offered. "di" is 2 from "diff", not below 2, so
// nothing. "comp" is 3 from "compile", which is too far.
TEST(DidYouMean, NearestNameWithinTwoEditsAndFewerThanTheWordHasLetters) {
  const std::vector<std::string> names = {"compile", "check", "explain", "inspect", "plot", "diff", "lsp", "help"};
  struct Case {
    const char* word;
    const char* expected;  // nullptr: no suggestion
  };
  for (const Case& c : {Case{"compil", "compile"}, Case{"cehck", "check"}, Case{"explian", "explain"},
                        Case{"plto", "plot"}, Case{"comp", nullptr}, Case{"xyzzy", nullptr}, Case{"ls", "lsp"},
                        Case{"di", nullptr}, Case{"lp", "lsp"}, Case{"", nullptr}, Case{"inspectt", "inspect"}}) {
    // nearest_name returns something optional: empty when no name qualifies, otherwise the chosen
    // name.
    const auto near = nearest_name(c.word, names);
    if (c.expected) {
      ASSERT_TRUE(near) << c.word;
      EXPECT_EQ(*near, c.expected) << c.word;
    } else {
      // The failure message streams *near only when this expectation fails, which is exactly when
      // near holds a name.
      EXPECT_FALSE(near) << c.word << " -> " << *near;
    }
  }
}

// Each run must be refused with status 2 and nothing on standard output. When a near name exists,
// the refusal names it.
TEST_F(CommandLine, AnUnknownCommandOrOptionGetsTheNearestOneOrNone) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kTinyTrain);
  struct Case {
    std::vector<std::string> args;
    const char* suggestion;  // nullptr: none may be offered
  };
  // An option with one dash ("-json") still gets its two-dash form offered. "--js" does not get
  // "--json" because it is too far from it.
  const std::vector<Case> cases = {
      {{"compil", "Prova_linea.txt", "Prova_42-.txt"}, "compile"},
      {{"complie"}, "compile"},
      {{"chek"}, "check"},
      {{"hlep"}, "help"},
      {{"comp"}, nullptr},  // three letters short: too far
      {{"frobnicate"}, nullptr},
      {{"compile", "Prova_linea.txt", "Prova_42-.txt", "--jsn"}, "--json"},
      {{"compile", "--jsno", "Prova_linea.txt", "Prova_42-.txt"}, "--json"},
      {{"compile", "Prova_linea.txt", "Prova_42-.txt", "--ot=out"}, "--out"},
      {{"check", "Prova_linea.txt", "Prova_42-.txt", "--strcit"}, "--strict"},
      {{"compile", "Prova_linea.txt", "Prova_42-.txt", "-json"}, "--json"},
      {{"compile", "Prova_linea.txt", "Prova_42-.txt", "--js"}, nullptr},      // not `-j`: two dashes are a long option
      {{"compile", "Prova_linea.txt", "Prova_42-.txt", "--output"}, nullptr},  // three from --out
      {{"--verison"}, "--version"},
  };
  for (const Case& c : cases) {
    // The trace shows the first and last argument, which are the command and, in most cases, the
    // option being tried.
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args.back() : ""));
    const Outcome o = run(c.args);
    EXPECT_EQ(o.status, 2) << o.out << o.err;
    EXPECT_EQ(o.out, "");
    if (c.suggestion) {
      EXPECT_NE(o.err.find(std::string("did you mean `") + c.suggestion + "`?"), std::string::npos) << o.err;
      // A refusal with a suggestion takes exactly two lines on standard error.
      EXPECT_EQ(lines_of(o.err).size(), 2u) << o.err;
    } else {
      EXPECT_EQ(o.err.find("did you mean"), std::string::npos) << o.err;
    }
    // Nothing reaches "out", not even for compile runs whose two input files are valid.
    EXPECT_TRUE(listing("out").empty());
  }
}

// ---- explain -----------------------------------------------------------------

TEST_F(CommandLine, ExplainTakesEverySpellingOfACode) {
  // The outputs of the canonical spellings "16" and "W12" serve as the references the other
  // spellings must match byte for byte.
  const Outcome error16 = run({"explain", "16"});
  ASSERT_EQ(error16.status, 0) << error16.err;
  // rfind(prefix, 0) == 0 is a starts-with test: the search can only match at position 0.
  ASSERT_EQ(error16.out.rfind("error 16: ", 0), 0u) << error16.out;
  const Outcome w12 = run({"explain", "W12"});
  ASSERT_EQ(w12.status, 0) << w12.err;
  ASSERT_EQ(w12.out.rfind("warning W12: ", 0), 0u) << w12.out;
  struct Case {
    const char* given;
    // Points at the reference output the spelling must reproduce. A null pointer means the program
    // must refuse the spelling.
    const Outcome* same_as;  // nullptr: refused
  };
  // Case does not matter, a dash or a space may join the kind and the number, and the word before
  // the number need not match the code's kind ("error-W12" gives W12). A missing number, trailing
  // junk, "W0", "e16" and "14" are refused.
  for (const Case& c :
       {Case{"error-16", &error16}, Case{"error 16", &error16}, Case{"w12", &w12}, Case{"warning-w12", &w12},
        Case{"warning W12", &w12}, Case{"error-", nullptr}, Case{"error-W12", &w12}, Case{"16x", nullptr},
        Case{"W0", nullptr}, Case{"e16", nullptr}, Case{"", nullptr}, Case{"14", nullptr}}) {
    SCOPED_TRACE(c.given);
    const Outcome o = run({"explain", c.given});
    if (c.same_as) {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(o.out, c.same_as->out);
    } else {
      EXPECT_EQ(o.status, 2) << o.out;
      EXPECT_EQ(o.out, "");
      // A refusal points to the command itself, so the user can list the codes.
      EXPECT_NE(o.err.find("scenario_builder explain"), std::string::npos) << o.err;
    }
  }
}

// explained_codes() and the program's listing must agree in count and order, one line per code.
TEST_F(CommandLine, ExplainWithoutACodeListsEveryCodeWithItsMeaning) {
  const Outcome o = run({"explain"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const std::vector<std::string> listed = lines_of(o.out);
  const std::vector<std::string> codes = explained_codes();
  ASSERT_EQ(listed.size(), codes.size()) << o.out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    // A code starting with 'W' is a warning; any other is an error, and the two get different
    // prefixes.
    const bool warning = codes[i][0] == 'W';
    const std::string prefix = (warning ? "warning " : "error ") + codes[i] + ": ";
    ASSERT_EQ(listed[i].rfind(prefix, 0), 0u) << listed[i];
    // More than five characters after the prefix, so a bare code with no meaning fails.
    EXPECT_GT(listed[i].size(), prefix.size() + 5) << "no meaning: " << listed[i];
    // The one line is the headline of the code's own explanation.
    const Outcome one = run({"explain", codes[i]});
    EXPECT_EQ(lines_of(one.out).front(), listed[i]);
  }
}

// ---- help --------------------------------------------------------------------

TEST_F(CommandLine, HelpNamesEveryCommandAndEachCommandEndsWithExamples) {
  const Outcome all = run({"help"});
  ASSERT_EQ(all.status, 0) << all.err;
  // `help` and `--help` must print the same text.
  EXPECT_EQ(all.out, run({"--help"}).out);
  for (const char* command :
       {"compile", "check", "explain", "sources", "inspect", "plot", "preview", "decompile", "diff", "lsp", "help"}) {
    SCOPED_TRACE(command);
    // In the overview each command appears indented by two spaces and followed by a space, so one
    // command's name inside another's does not count as a match.
    EXPECT_NE(all.out.find(std::string("  ") + command + " "), std::string::npos);
    const Outcome o = run({"help", command});
    ASSERT_EQ(o.status, 0) << o.err;
    // `help X` and `X --help` must print the same text, and each command's help mentions --color.
    EXPECT_EQ(o.out, run({command, "--help"}).out);
    EXPECT_NE(o.out.find("--color"), std::string::npos);
    // The last lines: "Examples:" and two or three commands of this subcommand.
    std::vector<std::string> lines = lines_of(o.out);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // Trailing blank lines were popped first, so the lines after the heading are all example
    // lines.
    const auto heading = std::find(lines.begin(), lines.end(), "Examples:");
    ASSERT_NE(heading, lines.end()) << o.out;
    // The number of lines after "Examples:". For example, a heading followed by three commands
    // gives 3.
    const auto examples = static_cast<std::size_t>(lines.end() - heading - 1);
    // lsp may get by with one example; every other command needs two or three.
    EXPECT_GE(examples, std::string(command) == "lsp" ? 1u : 2u) << o.out;
    EXPECT_LE(examples, 3u) << o.out;
    for (auto it = heading + 1; it != lines.end(); ++it) {
      // Each example must call this same command, not another one.
      EXPECT_EQ(it->rfind(std::string("  scenario_builder ") + command, 0), 0u) << *it;
    }
  }
  // The help command runs its argument through the same near-name suggestion as the top level.
  const Outcome unknown = run({"help", "compil"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("did you mean `compile`?"), std::string::npos) << unknown.err;
}

// ---- Colour ------------------------------------------------------------------

TEST(ColourChoice, AlwaysAndNeverAsAskedAutoOnATerminalWithoutNoColor) {
  // All four terminal/NO_COLOR combinations are checked. kAlways and kNever ignore both inputs;
  // kAuto colours only on a terminal with NO_COLOR unset.
  for (bool terminal : {false, true}) {
    for (bool no_color : {false, true}) {
      EXPECT_TRUE(wants_colour(ColourChoice::kAlways, terminal, no_color));
      EXPECT_FALSE(wants_colour(ColourChoice::kNever, terminal, no_color));
      EXPECT_EQ(wants_colour(ColourChoice::kAuto, terminal, no_color), terminal && !no_color);
    }
  }
  struct Case {
    std::vector<const char*> args;
    ColourChoice expected;
  };
  // argv[0] is "x", standing in for the program name. The last --color wins, whether written as
  // "=value" or as a separate word. Anything after "--" is not read. An unknown or missing value
  // leaves kAuto here.
  for (const Case& c :
       {Case{{"x", "check"}, ColourChoice::kAuto}, Case{{"x", "--color=always"}, ColourChoice::kAlways},
        Case{{"x", "check", "--color", "never"}, ColourChoice::kNever},
        Case{{"x", "--color=never", "--color=always"}, ColourChoice::kAlways},
        Case{{"x", "--", "--color=always"}, ColourChoice::kAuto}, Case{{"x", "--color=blue"}, ColourChoice::kAuto},
        Case{{"x", "--color"}, ColourChoice::kAuto}}) {
    // colour_choice takes char**, so the literals are cast to non-const pointers. The vector owns
    // only the pointers, and the literals outlive the call.
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    EXPECT_EQ(colour_choice(static_cast<int>(argv.size()), argv.data()), c.expected) << c.args.back();
  }
}

TEST_F(CommandLine, ColourCodesWithAlwaysNoneWithNeverAndTheSameTextOtherwise) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kFaultyTrain);
  put("w/Prova_linea.txt", kTinyLine);
  put("w/Prova_42-.txt", kWarnedTrain);
  const std::vector<std::string> compile = {"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out"};
  // Takes the arguments by value, so each call appends to its own copy and `compile` is left
  // unchanged.
  auto with = [](std::vector<std::string> args, const char* choice) {
    args.push_back(choice);
    return args;
  };
  const Outcome plain = run(compile);
  const Outcome never = run(with(compile, "--color=never"));
  const Outcome always = run(with(compile, "--color=always"));
  // Status 3 is a build that found an error, as opposed to 2 for a refused command line.
  ASSERT_EQ(plain.status, 3);
  EXPECT_EQ(always.status, 3);
  EXPECT_EQ(never.err, plain.err);
  EXPECT_EQ(plain.err.find('\x1b'), std::string::npos) << "standard error is a file here, not a terminal";
  // Colour only adds escape sequences: with them stripped, the always output equals the plain one
  // character for character.
  EXPECT_EQ(without_colours(always.err), plain.err);
  // The place in bold, the kind in bold red, the caret in green, note and help in their colours.
  EXPECT_NE(always.err.find("\x1b[1mProva_42-.txt:5:11:\x1b[0m \x1b[1;31merror 16:\x1b[0m signal"), std::string::npos)
      << always.err;
  EXPECT_NE(always.err.find("\x1b[1;32m^~~~\x1b[0m"), std::string::npos) << always.err;
  EXPECT_NE(always.err.find("\x1b[1;36mnote:\x1b[0m "), std::string::npos) << always.err;
  EXPECT_NE(always.err.find("\x1b[1;32mhelp:\x1b[0m "), std::string::npos) << always.err;

  // A warning in yellow, in the check's report on standard output; the option before the command too.
  const Outcome warned = run({"--color=always", "check", "w/Prova_linea.txt", "w/Prova_42-.txt"});
  EXPECT_EQ(warned.status, 0) << warned.err;
  EXPECT_NE(warned.out.find("\x1b[1;33mwarning W"), std::string::npos) << warned.out;
  // The check report on standard output also gains only escape sequences when coloured.
  EXPECT_EQ(without_colours(warned.out), run({"check", "w/Prova_linea.txt", "w/Prova_42-.txt"}).out);
  // colour_choice itself falls back to kAuto on "blue", but the program refuses the value with
  // status 2.
  EXPECT_EQ(run({"check", "w/Prova_linea.txt", "w/Prova_42-.txt", "--color=blue"}).status, 2);
}

/// Runs the program on a pseudo-terminal, as in a person's terminal window,
/// with NO_COLOR as given (nullptr: unset); returns what the terminal showed.
std::string on_a_terminal(const fs::path& folder, const std::vector<std::string>& args, const char* no_color) {
  // Receives the terminal's controlling side. The child writes to the other side as its standard
  // input, output and error.
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  // The returned text then fails the caller's search for the error message, and is printed with
  // the failure.
  if (child < 0) return "forkpty failed";
  if (child == 0) {
    // Only the child's environment changes, so the test process keeps its own NO_COLOR.
    if (no_color) {
      setenv("NO_COLOR", no_color, 1);
    } else {
      unsetenv("NO_COLOR");
    }
    // _exit ends the child without running the test process's exit handlers or flushing its copied
    // buffers, and 127 marks the failure.
    if (chdir(folder.c_str()) != 0) _exit(127);
    // argv[0] is the program's own path, followed by the arguments. execv needs the final null
    // pointer to know where the list ends.
    std::vector<char*> argv = {const_cast<char*>(test::program_file())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(test::program_file(), argv.data());
    // Reached only if execv failed to start the program.
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  // Reads until the program is gone. A read cut short by a signal is retried, not taken as the
  // end.
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      shown.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO: the program has ended and closed the terminal
    }
  }
  close(master);
  int status = 0;
  // Reaps the child so it does not linger as a zombie; its exit status is not checked here.
  waitpid(child, &status, 0);
  return shown;
}

// The pseudo-terminal makes auto mode see a terminal. NO_COLOR set to "1" turns auto off,
// --color=always overrides NO_COLOR, and --color=never overrides the terminal.
TEST_F(CommandLine, OnATerminalAutoColoursUnlessNoColorIsSet) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kFaultyTrain);
  const std::vector<std::string> compile = {"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out"};
  const std::string red = "\x1b[1;31merror 16:";
  struct Case {
    std::vector<std::string> extra;
    const char* no_color;
    bool coloured;
  };
  for (const Case& c :
       {Case{{}, nullptr, true}, Case{{}, "1", false}, Case{{}, "", true}, Case{{"--color=auto"}, "1", false},
        Case{{"--color=never"}, nullptr, false}, Case{{"--color=always"}, "1", true}}) {
    std::vector<std::string> args = compile;
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const std::string shown = on_a_terminal(dir(), args, c.no_color);
    SCOPED_TRACE(std::string("NO_COLOR=") + (c.no_color ? c.no_color : "(unset)") +
                 (c.extra.empty() ? "" : " " + c.extra.front()));
    // The message must appear whether or not it is coloured, so a failed start or a wrong message
    // shows up before the colour check.
    ASSERT_NE(without_colours(shown).find("error 16: signal on an occupied cell"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(red) != std::string::npos, c.coloured) << shown;
    if (!c.coloured) {
      // When uncoloured, not a single escape byte may reach the terminal.
      EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    }
  }
}

// ---- Descriptions given the wrong way round, a missing file ---------------------

TEST(DescriptionKind, TellsALineFromATrainByTheKeywordsTheirLinesStartWith) {
  // An error in a description does not change its kind: kFaultyTrain is still a train. A
  // "[generale]" block with no keyword lines under it gives kUnknown.
  struct Case {
    std::string text;
    DescriptionKind kind;
  };
  for (const Case& c : {Case{kTinyLine, DescriptionKind::kLine}, Case{kTinyTrain, DescriptionKind::kTrain},
                        Case{kFaultyTrain, DescriptionKind::kTrain}, Case{"", DescriptionKind::kUnknown},
                        Case{"[generale]\r\n[fine]\r\n", DescriptionKind::kUnknown},
                        Case{"  Lunghezza Percorso , 100\n", DescriptionKind::kLine},
                        Case{"curvad4, 100, 200\rorologio, 1\r", DescriptionKind::kUnknown},
                        Case{"[generale]\nnumero vetture, 4\n", DescriptionKind::kTrain},
                        Case{"; stazione in a comment\npendenza, 0, 0\n", DescriptionKind::kLine}}) {
    EXPECT_EQ(description_kind(c.text), c.kind) << c.text;
  }
}

// Pair A is swapped, pair B is two trains, and pair C is two lines. Each message names only the
// file or files that are out of place.
TEST_F(CommandLine, SwappedDescriptionsAreNoticedBeforeAnythingIsWritten) {
  put("A_linea.txt", kTinyTrain);
  put("A_1-.txt", kTinyLine);
  put("B_linea.txt", kTinyTrain);
  put("B_1-.txt", kTinyTrain);
  put("C_linea.txt", kTinyLine);
  put("C_1-.txt", kTinyLine);
  struct Case {
    const char* line;
    const char* train;
    const char* said;
  };
  for (const Case& c :
       {Case{"A_linea.txt", "A_1-.txt",
             "the first file, 'A_linea.txt', looks like a train description and the second, 'A_1-.txt', like a line "
             "description: give the line description first, then the train description"},
        Case{"B_linea.txt", "B_1-.txt", "the first file, 'B_linea.txt', looks like a train description: give"},
        Case{"C_linea.txt", "C_1-.txt", "the second file, 'C_1-.txt', looks like a line description: give"}}) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"compile", c.line, c.train, "--out", "out"},
                                                 std::vector<std::string>{"check", c.line, c.train}}) {
      SCOPED_TRACE(args.front() + " " + c.line);
      // The folder's listing is taken before the run and compared after it, so any file written or
      // changed would show.
      const auto before = listing();
      const Outcome o = run(args);
      EXPECT_EQ(o.status, 2) << o.out << o.err;
      EXPECT_EQ(o.out, "");
      // The mix-up is reported in one line, with status 2, before any build output.
      EXPECT_EQ(lines_of(o.err).size(), 1u) << o.err;
      EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
      EXPECT_EQ(listing(), before);
    }
  }
  // The right way round, the same texts build.
  EXPECT_EQ(run({"compile", "A_1-.txt", "A_linea.txt", "--line-name", "A", "--train-number", "1"}).status, 0);
}

// An unreadable file gives status 1, ahead of the naming rule's status 2, for all three commands.
TEST_F(CommandLine, AMissingFileIsSaidBeforeAnyNamingRule) {
  put("in/Prova_42-.txt", kTinyTrain);
  put("in/wrongly_named.txt", kTinyLine);
  for (const char* command : {"compile", "check", "preview"}) {
    SCOPED_TRACE(command);
    const Outcome missing = run({command, "in/nessuna.txt", "in/Prova_42-.txt"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(lines_of(missing.err),
              std::vector<std::string>{"cannot read 'in/nessuna.txt': No such file or directory"});
    // A folder given where a file is expected is reported in a message of its own.
    const Outcome folder = run({command, "in/Prova_42-.txt", "in"});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(lines_of(folder.err), std::vector<std::string>{"cannot read 'in': is a directory"});
    // Both there: the naming rule speaks.
    const Outcome named = run({command, "in/wrongly_named.txt", "in/Prova_42-.txt"});
    EXPECT_EQ(named.status, 2);
    EXPECT_NE(named.err.find("--line-name is required"), std::string::npos) << named.err;
  }
}

// ---- A faulty build writes nothing -----------------------------------------------

TEST_F(CommandLine, AFaultyCompileLeavesTheFilesOfTheLastCleanBuild) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kTinyTrain);
  const std::vector<std::string> compile = {"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out"};
  // The first clean build fixes the snapshot that every faulty run below must leave untouched.
  ASSERT_EQ(run(compile).status, 0);
  const auto clean = listing("out");
  ASSERT_EQ(clean.size(), 3u);

  // Replacing the train with the faulty one makes the same command fail with error 16.
  put("Prova_42-.txt", kFaultyTrain);
  const Outcome text = run(compile);
  EXPECT_EQ(text.status, 3);
  EXPECT_EQ(text.out, "");
  const std::vector<std::string> said = lines_of(text.err);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.front().rfind("Prova_42-.txt:5:11: error 16: ", 0), 0u) << text.err;
  EXPECT_EQ(said.back(),
            "nothing written: the build has an error (code 16); the files in 'out' are those of the last clean build "
            "(--write-faulty writes it anyway)");
  EXPECT_EQ(listing("out"), clean);

  // The JSON report states the refusal as error_code 16, written false and an empty outputs array.
  const Outcome report = run({"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out", "--json"});
  EXPECT_EQ(report.status, 3);
  const ordered_json j = ordered_json::parse(report.out);
  EXPECT_EQ(j["error_code"], 16);
  EXPECT_EQ(j["written"], false);
  EXPECT_EQ(j["outputs"], ordered_json::array());
  EXPECT_EQ(listing("out"), clean);

  // Asked for, the faulty build is written as a set, with the same status.
  const Outcome faulty =
      run({"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out", "--json", "--write-faulty"});
  EXPECT_EQ(faulty.status, 3);
  const ordered_json f = ordered_json::parse(faulty.out);
  EXPECT_EQ(f["written"], true);
  EXPECT_EQ(f["outputs"], ordered_json(kBinaries));
  EXPECT_EQ(f["error_code"], 16);
  EXPECT_EQ(faulty.err.find("nothing written"), std::string::npos) << faulty.err;
  const auto written = listing("out");
  ASSERT_EQ(written.size(), 3u);
  EXPECT_NE(written.at("Prova_42.dat"), clean.at("Prova_42.dat"));  // the track holds the first signal now
}

// With no earlier build, the last line changes to say so, and the output folder is not even
// created.
TEST_F(CommandLine, AFaultyCompileIntoAnEmptyFolderSaysItHoldsNoEarlierBuild) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_42-.txt", kFaultyTrain);
  const Outcome o = run({"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out"});
  EXPECT_EQ(o.status, 3);
  EXPECT_EQ(lines_of(o.err).back(),
            "nothing written: the build has an error (code 16); 'out' holds no earlier build of Prova 42 "
            "(--write-faulty writes it anyway)");
  EXPECT_FALSE(fs::exists(dir() / "out")) << "not even the folder is made";
  // A clean compile answers with a JSON "written": true.
  put("Prova_42-.txt", kTinyTrain);
  const Outcome clean = run({"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out", "--json"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(ordered_json::parse(clean.out)["written"], true);
  EXPECT_EQ(listing("out").size(), 3u);
}

// Only the train's own files tell of an earlier build: the line image is
// shared by every train of the line.
TEST_F(CommandLine, AFaultyCompileBesideAnotherTrainsFilesSaysItHoldsNoEarlierBuild) {
  put("Prova_linea.txt", kTinyLine);
  put("Prova_41-.txt", kTinyTrain);
  put("Prova_42-.txt", kFaultyTrain);
  // Train 41 is compiled first, so "out" holds the shared line file and train 41's files, but
  // nothing of train 42.
  ASSERT_EQ(run({"compile", "Prova_linea.txt", "Prova_41-.txt", "--out", "out"}).status, 0);
  const std::vector<std::string> compile = {"compile", "Prova_linea.txt", "Prova_42-.txt", "--out", "out"};
  const std::string none = "nothing written: the build has an error (code 16); 'out' holds no earlier build of Prova 42 "
                           "(--write-faulty writes it anyway)";
  const std::string kept = "nothing written: the build has an error (code 16); the files in 'out' are those of the "
                           "last clean build (--write-faulty writes it anyway)";
  EXPECT_EQ(lines_of(run(compile).err).back(), none);
  // Any file of the train's own, even one alone, is of an earlier build.
  for (const char* own : {"Prova_42.sim", "Prova_42.dat"}) {
    SCOPED_TRACE(own);
    // The contents do not matter; only the file's presence is checked.
    put(std::string("out/") + own, "earlier");
    EXPECT_EQ(lines_of(run(compile).err).back(), kept);
    fs::remove(dir() / "out" / own);
  }
}

// In a folder compile each scenario is written or held back on its own, and one faulty scenario
// gives status 3 for the whole run.
TEST_F(CommandLine, AFolderCompileWritesTheCleanScenariosAndKeepsTheFaultyOnesFiles) {
  put("in/Prova_linea.txt", kTinyLine);
  put("in/Prova_41-.txt", kTinyTrain);
  put("in/Prova_42-.txt", kTinyTrain);
  const std::vector<std::string> compile = {"compile", "in", "--out", "out", "--json"};
  ASSERT_EQ(run(compile).status, 0);
  const auto first = listing("out");
  ASSERT_EQ(first.size(), 5u);  // one line image, two profiles, two tracks

  put("in/Prova_41-.txt", kOtherTrain);  // clean, with other bytes
  put("in/Prova_42-.txt", kFaultyTrain);
  const Outcome o = run(compile);
  EXPECT_EQ(o.status, 3) << o.err;
  const ordered_json j = ordered_json::parse(o.out);
  // The report lists Prova 41 first and Prova 42 second: 41 is written and 42 is held back.
  ASSERT_EQ(j["scenarios"].size(), 2u);
  EXPECT_EQ(j["scenarios"][0]["written"], true);
  EXPECT_EQ(j["scenarios"][1]["written"], false);
  // In a folder run the "nothing written" line is prefixed with the scenario's name.
  EXPECT_NE(o.err.find("Prova 42: nothing written: the build has an error (code 16); the files in 'out' are those "
                       "of the last clean build"),
            std::string::npos)
      << o.err;
  const auto second = listing("out");
  // Train 41 got new bytes, while both of train 42's files match the first build's.
  EXPECT_NE(second.at("Prova_41.dat"), first.at("Prova_41.dat"));
  EXPECT_EQ(second.at("Prova_42.dat"), first.at("Prova_42.dat"));
  EXPECT_EQ(second.at("Prova_42.sim"), first.at("Prova_42.sim"));

  // --write-faulty also applies to folder compiles, and the faulty train's track is replaced.
  const Outcome faulty = run({"compile", "in", "--out", "out", "--write-faulty"});
  EXPECT_EQ(faulty.status, 3);
  EXPECT_EQ(faulty.err.find("nothing written"), std::string::npos) << faulty.err;
  EXPECT_NE(listing("out").at("Prova_42.dat"), first.at("Prova_42.dat"));
}

}  // namespace
}  // namespace sb
