#pragma once
// What the tests of the command line share: the smallest descriptions that
// build, and a folder the real program runs in with the verbs to fill it and
// look at it afterwards.

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/doc_blocks.h"
#include "tests/sha256.h"
#include "tests/test_support.h"

namespace sb::test {

/// A line of 10 km, level, and a train with only its settings: a clean build.
inline const std::string kTinyLine =
    "[generale]\r\nlunghezza percorso,    10000\r\n[pendenze]\r\npendenza,  0,   0\r\n[fine]\r\n";
inline const std::string kTinyTrain = "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    100\r\n[fine]\r\n";
/// A warning only: a speed that is not a multiple of 5.
inline const std::string kWarnedTrain =
    "[generale]\r\naderenza,   0,    100\r\nvelocita,   0,    100\r\nvelocita,  900,  123\r\n[fine]\r\n";

/// A folder the program runs in (its current folder).
class ProgramFolder : public ::testing::Test {
 protected:
  Outcome run(const std::vector<std::string>& args) const { return ws_.run(args); }
  void put(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = ws_.dir() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string get(const std::string& relative) const { return slurp(ws_.dir() / relative); }
  /// Every file under `relative` with a digest of its bytes; folders as "/".
  std::map<std::string, std::string> listing(const std::string& relative = ".") const {
    std::map<std::string, std::string> entries;
    const std::filesystem::path root = ws_.dir() / relative;
    if (!std::filesystem::exists(root)) return entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
      entries[std::filesystem::relative(e.path(), root).generic_string()] =
          e.is_directory() ? "/" : sha256_hex(slurp(e.path()));
    }
    return entries;
  }
  /// The names directly in `folder`.
  std::set<std::string> names_in(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(ws_.dir() / folder)) {
      names.insert(e.path().filename().string());
    }
    return names;
  }
  std::filesystem::path dir() const { return ws_.dir(); }

 private:
  Workspace ws_;
};

/// The lines of a text split at '\n', the last one kept even without its end.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace sb::test
