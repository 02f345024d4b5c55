// The tutorial in docs/tutorial.md, replayed with the real program: every
// command it shows is run in a fresh folder, every edit it shows is applied
// from docs/examples/, and every output it shows must be what the program
// prints. A second test checks the facts the tutorial teaches straight from
// the files the program writes.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "format/binary_decoder.h"
#include "tests/doc_blocks.h"
#include "tests/program_runner.h"
#include "tests/test_support.h"
#include "tests/test_paths.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

using test::kSourceDir;
constexpr const char* kProgramName = "scenario_builder";
constexpr const char* kTrainFile = "Firenze_Bologna_1536-.txt";

using test::Block;
using test::fenced_blocks;
using test::kElision;
using test::Outcome;
using test::shown_commands;
using test::ShownCommand;
using test::shows;
using test::slurp;
using test::split_lines;
using test::words_of;
using test::Workspace;

// ---------------------------------------------------------------------------
// The edits of the tutorial. Each example file holds the lines an author adds
// to the train description; the tutorial says where they go, and so does this
// table.

enum class Placement { kAfterLineContaining, kBeforeLineContaining, kReplacingLineContaining, kReplacingExample };

struct ExampleEdit {
  const char* file;  ///< under docs/examples
  Placement placement;
  const char* anchor;               ///< text of the line it goes by, or the example it replaces
  const char* edited = kTrainFile;  ///< the description it changes, in the work folder
};

constexpr const char* kDecompiledTrainFile = "edit/Firenze_Bologna_1536-.txt";

constexpr ExampleEdit kEdits[] = {
    {"station_la_briglia.txt", Placement::kAfterLineContaining, "PRATO"},
    {"signal_22650.txt", Placement::kBeforeLineContaining, "[codici]"},
    {"signal_23100.txt", Placement::kReplacingExample, "signal_22650.txt"},
    {"station_bologna_retimed.txt", Placement::kReplacingLineContaining, "BOLOGNA C.LE", kDecompiledTrainFile},
};

std::vector<std::string> example_lines(const std::string& file) {
  return split_lines(slurp(kSourceDir / "docs/examples" / file));
}

/// The description's lines, split at CR LF as the program writes them.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string crlf_text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

/// Applies one edit to its train description in `dir`; false when its anchor is missing.
bool apply_edit(const fs::path& dir, const ExampleEdit& edit) {
  std::vector<std::string> lines = crlf_lines(slurp(dir / edit.edited));
  const std::vector<std::string> added = example_lines(edit.file);
  auto at = lines.end();
  if (edit.placement == Placement::kReplacingExample) {
    const std::vector<std::string> old = example_lines(edit.anchor);
    at = std::search(lines.begin(), lines.end(), old.begin(), old.end());
    if (old.empty() || at == lines.end()) return false;
    at = lines.erase(at, at + static_cast<std::ptrdiff_t>(old.size()));
  } else {
    at = std::find_if(lines.begin(), lines.end(),
                      [&](const std::string& line) { return line.find(edit.anchor) != std::string::npos; });
    if (at == lines.end()) return false;
    if (edit.placement == Placement::kAfterLineContaining) ++at;
    if (edit.placement == Placement::kReplacingLineContaining) at = lines.erase(at);
  }
  lines.insert(at, added.begin(), added.end());
  std::ofstream(dir / edit.edited, std::ios::binary) << crlf_text(lines);
  return true;
}

const ExampleEdit* edit_showing(const std::vector<std::string>& block) {
  for (const ExampleEdit& edit : kEdits) {
    if (example_lines(edit.file) == block) return &edit;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// The tutorial as the test reads it: fenced blocks in page order.

std::vector<Block> tutorial_blocks() { return fenced_blocks(slurp(kSourceDir / "docs/tutorial.md")); }

// ---------------------------------------------------------------------------

TEST(Tutorial, EveryCommandShownPrintsWhatTheTutorialShows) {
  Workspace ws;
  int last_status = -1;
  int commands_run = 0;
  std::set<std::string> edits_applied;
  for (const Block& block : tutorial_blocks()) {
    if (block.info == "text") {
      const ExampleEdit* edit = edit_showing(block.lines);
      ASSERT_NE(edit, nullptr) << "tutorial.md:" << block.first_line << ": lines shown for the author to add "
                               << "are not one of docs/examples";
      ASSERT_TRUE(apply_edit(ws.dir(), *edit)) << edit->file << ": its place was not found";
      edits_applied.insert(edit->file);
      continue;
    }
    if (block.info != "console") continue;
    for (const ShownCommand& shown : shown_commands(block)) {
      const std::string where = "tutorial.md:" + std::to_string(shown.line) + ": " + shown.command;
      std::vector<std::string> printed;
      if (shown.command == "echo $?") {
        printed = {std::to_string(last_status)};
      } else {
        std::vector<std::string> words = words_of(shown.command);
        ASSERT_FALSE(words.empty()) << where;
        ASSERT_EQ(words.front(), kProgramName) << where << ": the test can run only the program itself";
        words.erase(words.begin());
        const Outcome o = ws.run(words);
        last_status = o.status;
        printed = split_lines(o.out + o.err);
        ++commands_run;
      }
      EXPECT_TRUE(shows(shown.output, printed)) << where << "\nprinted:\n" << ::testing::PrintToString(printed);
    }
  }
  EXPECT_GE(commands_run, 6);
  EXPECT_EQ(edits_applied.size(), std::size(kEdits)) << "an example of docs/examples is not shown in the tutorial";
}

TEST(Tutorial, ExamplesAddAStationAndASignalThatFirstCollidesThenFits) {
  Workspace ws;
  ASSERT_EQ(ws.run({"sources"}).status, 0);
  const std::vector<std::string> compile = {"compile", "Firenze_Bologna_linea.txt", kTrainFile, "--out", "out"};

  // The station, and the signal on the station's own cell.
  ASSERT_TRUE(apply_edit(ws.dir(), kEdits[0]));
  ASSERT_TRUE(apply_edit(ws.dir(), kEdits[1]));
  const std::vector<std::string> edited = crlf_lines(slurp(ws.dir() / kTrainFile));
  const auto signal_line = std::find(edited.begin(), edited.end(), example_lines(kEdits[1].file).front());
  ASSERT_NE(signal_line, edited.end());
  const Outcome refused = ws.run(compile);
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.out, "");
  const int line = static_cast<int>(signal_line - edited.begin()) + 1;
  const auto station_line = std::find_if(
      edited.begin(), edited.end(), [](const std::string& l) { return l.find("LA BRIGLIA") != std::string::npos; });
  ASSERT_NE(station_line, edited.end());
  // The place with the column of the position, the line with a caret under
  // it, the station that took the cell with its own line, the nearest free
  // cells on either side, and the fix.
  const std::vector<std::string> said = split_lines(refused.err);
  ASSERT_EQ(said.size(), 7u) << refused.err;
  EXPECT_EQ(said[0], std::string(kTrainFile) + ":" + std::to_string(line) +
                         ":12: error 16: signal on an occupied cell (position 22650 m) [scenario_builder explain 16]");
  EXPECT_EQ(said[1], " " + std::to_string(line) + " | " + *signal_line);
  EXPECT_EQ(said[2], "    |            ^~~~~");
  EXPECT_EQ(said[3], "note: cell 454 is taken by the station LA BRIGLIA, train file line " +
                         std::to_string(station_line - edited.begin() + 1));
  EXPECT_EQ(said[4], "note: the nearest free cells are cell 453 (at 22600 m) and cell 455 (at 22700 m)");
  EXPECT_TRUE(said[5].starts_with("help: A signal at p takes cell p/50 + 1.")) << said[5];
  // The faulty build wrote nothing: the folder holds no build at all yet.
  EXPECT_TRUE(said[6].starts_with("nothing written: the build has an error (code 16); 'out' holds no earlier build"))
      << said[6];
  EXPECT_FALSE(fs::exists(ws.dir() / "out/Firenze_Bologna_1536.dat"));

  // Moved past the station area, it compiles cleanly.
  ASSERT_TRUE(apply_edit(ws.dir(), kEdits[2]));
  const Outcome clean = ws.run(compile);
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out, "compiled 3 files into out: 2081 track cells, 17 stations, 46 signals\n");

  const std::vector<TrackCell> track =
      decode_track(slurp(ws.dir() / "out/Firenze_Bologna_1536.dat"), "Firenze_Bologna_1536.dat");
  ASSERT_EQ(track.size(), 2081u);
  const TrackCell& signal = track[23100 / 50 + 1];
  EXPECT_EQ(signal.type, kSignal);
  EXPECT_EQ((std::vector<int>{signal.word1, signal.word2, signal.word3, signal.word4}),
            (std::vector<int>{40, 10, 10, 6}));
  const TrackCell& station = track[22750 / 50 - 1];
  EXPECT_EQ(station.type, kStationCell);
  EXPECT_EQ(station.word1, 7);
  for (int step = 1; step <= 4; ++step) {
    EXPECT_EQ(track[463 - 2 * step].approach_mark, 60 + step) << "signal mark " << step;
    EXPECT_EQ(track[454 - step].approach_mark, 80 + step) << "station mark " << step;
  }

  const ScenarioHeader header =
      decode_profile(slurp(ws.dir() / "out/Firenze_Bologna_1536.sim"), "Firenze_Bologna_1536.sim");
  EXPECT_EQ(header[7].text, "LA BRIGLIA");
  EXPECT_EQ(header[7].number1, 22250);
  EXPECT_EQ(header[7].number2, 22750);
  EXPECT_EQ(header[8].text, "VAIANO");

  const Outcome plot = ws.run({"plot", "Firenze_Bologna", "1536", "--dir", "out"});
  EXPECT_EQ(plot.status, 0) << plot.err;
  EXPECT_NE(slurp(ws.dir() / "out/Firenze_Bologna_1536.svg").find(">LA BRIGLIA<"), std::string::npos);
}

TEST(Tutorial, DecompiledDescriptionsCompileBackAndTheRetimeChangesOneTimeOnly) {
  Workspace ws;
  ASSERT_EQ(ws.run({"sources"}).status, 0);
  ASSERT_EQ(ws.run({"compile", "Firenze_Bologna_linea.txt", kTrainFile, "--out", "out"}).status, 0);
  const Outcome decompiled = ws.run({"decompile", "Firenze_Bologna", "1536", "--dir", "out", "--out", "edit"});
  ASSERT_EQ(decompiled.status, 0) << decompiled.err;

  // The decompiled descriptions, compiled as they are, give the very files they came from.
  const std::vector<std::string> compile_edit = {"compile", "edit/Firenze_Bologna_linea.txt", kDecompiledTrainFile,
                                                 "--out", "edited"};
  ASSERT_EQ(ws.run(compile_edit).status, 0);
  for (const char* file : {"Firenze_Bologna_linea.dat", "Firenze_Bologna_1536.sim", "Firenze_Bologna_1536.dat"}) {
    EXPECT_EQ(slurp(ws.dir() / "edited" / file), slurp(ws.dir() / "out" / file)) << file;
  }
  EXPECT_EQ(ws.run({"diff", "out", "edited"}).status, 0);

  const ExampleEdit& retime = kEdits[3];
  ASSERT_TRUE(apply_edit(ws.dir(), retime));
  ASSERT_EQ(ws.run(compile_edit).status, 0);
  const ScenarioHeader before = decode_profile(slurp(ws.dir() / "out/Firenze_Bologna_1536.sim"), "before.sim");
  const ScenarioHeader after = decode_profile(slurp(ws.dir() / "edited/Firenze_Bologna_1536.sim"), "after.sim");
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) changed.push_back(i);
  }
  ASSERT_EQ(changed.size(), 1u);
  const HeaderEntry& bologna = after[changed.front()];
  EXPECT_EQ(bologna.text, "BOLOGNA C.LE");
  EXPECT_EQ(before[changed.front()].number4, 20 * 3600 + 7 * 60);
  EXPECT_EQ(bologna.number4, 20 * 3600 + 9 * 60);
  for (const char* file : {"Firenze_Bologna_linea.dat", "Firenze_Bologna_1536.dat"}) {
    EXPECT_EQ(slurp(ws.dir() / "edited" / file), slurp(ws.dir() / "out" / file)) << file;
  }
}

TEST(Tutorial, ElidedOutputMatchesOnlyTheLinesShownInOrder) {
  const std::vector<std::string> printed = {"a", "b", "c", "d"};
  EXPECT_TRUE(shows({"a", "b", "c", "d"}, printed));
  EXPECT_TRUE(shows({"a", "...", "c", "..."}, printed));
  EXPECT_TRUE(shows({"...", "d"}, printed));
  EXPECT_FALSE(shows({"a", "b"}, printed)) << "lines left out without an elision";
  EXPECT_FALSE(shows({"b", "..."}, printed)) << "the first line shown must be the first printed";
  EXPECT_FALSE(shows({"...", "c", "b", "..."}, printed)) << "order matters";
  EXPECT_FALSE(shows({"...", "b", "d", "..."}, printed)) << "lines between two shown lines";
  EXPECT_FALSE(shows({}, printed));
}

}  // namespace
}  // namespace sb
