#pragma once
// What the tests of the guides share: the fenced blocks of a markdown page,
// the commands a console block shows with their output, and a folder to run
// the real program in.

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program_runner.h"
#include "tests/test_paths.h"
#include "tests/test_support.h"

namespace sb::test {

/// The top folder of the repository, whose documents the tests read.
inline const std::filesystem::path kSourceDir = source_folder();

/// A line "..." in a console block stands for any number of lines left out.
inline constexpr const char* kElision = "...";

inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline std::vector<std::string> words_of(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

struct Block {
  std::string info;    ///< what follows the opening fence: "console", "text", …
  int first_line = 0;  ///< 1-based line of the page where the content starts
  std::vector<std::string> lines;
};

inline std::vector<Block> fenced_blocks(const std::string& page) {
  std::vector<Block> blocks;
  const std::vector<std::string> lines = split_lines(page);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```", 0) != 0) continue;
    Block block{lines[i].substr(3), static_cast<int>(i) + 2, {}};
    for (++i; i < lines.size() && lines[i].rfind("```", 0) != 0; ++i) block.lines.push_back(lines[i]);
    blocks.push_back(block);
  }
  return blocks;
}

/// One "$ command" of a console block and the lines shown under it.
struct ShownCommand {
  std::string command;
  std::vector<std::string> output;
  int line = 0;  ///< of the page
};

inline std::vector<ShownCommand> shown_commands(const Block& block) {
  std::vector<ShownCommand> commands;
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    const std::string& line = block.lines[i];
    if (line.rfind("$ ", 0) == 0) {
      commands.push_back({line.substr(2), {}, block.first_line + static_cast<int>(i)});
    } else if (!commands.empty()) {
      commands.back().output.push_back(line);
    }
  }
  return commands;
}

/// True when `actual` is what `shown` shows: the same lines, where a line "..."
/// stands for any number of lines left out.
inline bool shows(const std::vector<std::string>& shown, const std::vector<std::string>& actual) {
  std::vector<std::vector<std::string>> pieces(1);
  for (const std::string& line : shown) {
    if (line == kElision)
      pieces.emplace_back();
    else
      pieces.back().push_back(line);
  }
  const bool open_start = !shown.empty() && shown.front() == kElision;
  const bool open_end = !shown.empty() && shown.back() == kElision;
  auto from = actual.begin();
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto& piece = pieces[i];
    if (piece.empty()) continue;
    auto found = std::search(from, actual.end(), piece.begin(), piece.end());
    if (found == actual.end() || (i == 0 && !open_start && found != actual.begin())) return false;
    from = found + static_cast<std::ptrdiff_t>(piece.size());
  }
  return open_end || from == actual.end();
}

/// A folder the program runs in, and another for its captured streams.
class Workspace {
 public:
  Workspace() {
    std::filesystem::create_directories(dir());
    std::filesystem::create_directories(tmp_.path() / "capture");
  }
  std::filesystem::path dir() const { return tmp_.path() / "work"; }

  Outcome run(const std::vector<std::string>& args) const { return run_program(dir(), tmp_.path() / "capture", args); }

 private:
  TempDir tmp_;
};

}  // namespace sb::test
