// Each folder of the program is one layer: its includes point only down.
// This test reads every #include of the program's own folders against the
// table below, so a wrong include fails the suite instead of tangling the tree.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/test_paths.h"

namespace sb {
namespace {

namespace fs = std::filesystem;

/// Folder → the folders below it that it may include, bottom to top.
const std::map<std::string, std::set<std::string>>& may_use() {
  static const std::map<std::string, std::set<std::string>> table = {
      {"platform", {}},
      {"text", {}},
      {"model", {"text"}},
      {"format", {"platform", "text", "model"}},
      {"source", {"platform", "text", "model"}},
      {"documents", {"platform", "text", "model", "source"}},
      {"compiler", {"platform", "text", "model", "format"}},
      {"decompiler", {"platform", "text", "model", "format", "compiler"}},
      {"analysis", {"platform", "text", "model", "format", "compiler", "decompiler"}},
      {"views", {"platform", "text", "model", "format", "compiler", "decompiler", "analysis"}},
      {"driver",
       {"platform", "text", "model", "format", "source", "documents", "compiler", "decompiler", "analysis", "views"}},
      {"preview",
       {"platform", "text", "model", "format", "source", "documents", "compiler", "decompiler", "analysis", "views",
        "driver"}},
      {"lsp",
       {"platform", "text", "model", "format", "source", "documents", "compiler", "decompiler", "analysis", "views",
        "driver", "preview"}},
      {"cli",
       {"platform", "text", "model", "format", "source", "documents", "compiler", "decompiler", "analysis", "views",
        "driver", "preview", "lsp"}},
  };
  return table;
}

/// Folders that hold no program code of their own; build folders are named build*.
bool outside_the_program(const std::string& folder) {
  static const std::set<std::string> folders = {"tests", "bench", "fuzz", "docs", "scripts", "node_modules"};
  return folders.count(folder) != 0 || folder.rfind("build", 0) == 0;
}

const fs::path& source_dir() {
  static const fs::path dir = test::source_folder();
  return dir;
}

struct Include {
  fs::path file;
  int line = 0;
  std::string folder;  ///< the first part of the included path
};

std::vector<Include> project_includes(const fs::path& file) {
  static const std::regex include(R"(^\s*#\s*include\s*"([^"/]+)/[^"]*")");
  std::vector<Include> found;
  std::ifstream in(file);
  std::string text;
  for (int n = 1; std::getline(in, text); ++n) {
    std::smatch m;
    if (std::regex_search(text, m, include)) found.push_back({file, n, m[1]});
  }
  return found;
}

std::vector<fs::path> code_files(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto ext = entry.path().extension();
    if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(entry.path());
  }
  return files;
}

/// The violations of the table in one folder, one line each.
std::vector<std::string> violations(const std::string& layer) {
  std::vector<std::string> found;
  const std::set<std::string>& allowed = may_use().at(layer);
  for (const fs::path& file : code_files(source_dir() / layer)) {
    for (const Include& inc : project_includes(file)) {
      if (inc.folder == layer || allowed.count(inc.folder) != 0) continue;
      found.push_back(fs::relative(inc.file, source_dir()).string() + ":" + std::to_string(inc.line) + " includes " +
                      inc.folder + "/, which " + layer + "/ may not use");
    }
  }
  return found;
}

TEST(Layering, EveryIncludePointsDown) {
  std::vector<std::string> all;
  for (const auto& [layer, allowed] : may_use()) {
    for (std::string& v : violations(layer)) all.push_back(std::move(v));
  }
  for (const std::string& v : all) ADD_FAILURE() << v;
  EXPECT_TRUE(all.empty());
}

TEST(Layering, EveryFolderOfCodeIsALayer) {
  for (const auto& entry : fs::directory_iterator(source_dir())) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name.front() == '.' || outside_the_program(name)) continue;
    if (fs::exists(entry.path() / "CMakeCache.txt")) continue;  // a build folder of any name
    if (code_files(entry.path()).empty()) continue;
    EXPECT_EQ(may_use().count(name), 1u) << name << "/ holds code but is not in the layer table";
  }
}

TEST(Layering, TheTableIsOrderedAndClosed) {
  // A layer may use only layers that do not use it back, directly or not.
  for (const auto& [layer, allowed] : may_use()) {
    for (const std::string& below : allowed) {
      ASSERT_EQ(may_use().count(below), 1u) << below;
      EXPECT_EQ(may_use().at(below).count(layer), 0u) << layer << " and " << below << " use each other";
      for (const std::string& further : may_use().at(below)) {
        EXPECT_EQ(allowed.count(further), 1u) << layer << " uses " << below << " but not " << further;
      }
    }
  }
}

/// A unit is a header with its source (`analysis/scenario_diff` for both files);
/// each unit → the units of its own folder that it includes.
std::map<std::string, std::set<std::string>> unit_includes(const std::string& layer) {
  static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)\.(h|cpp)")re");
  std::map<std::string, std::set<std::string>> graph;
  for (const fs::path& file : code_files(source_dir() / layer)) {
    const std::string unit = fs::relative(file, source_dir()).replace_extension().generic_string();
    std::set<std::string>& uses = graph[unit];
    std::ifstream in(file);
    std::string text;
    while (std::getline(in, text)) {
      std::smatch m;
      if (!std::regex_search(text, m, include)) continue;
      const std::string used = m[1];
      if (used != unit && used.rfind(layer + "/", 0) == 0) uses.insert(used);
    }
  }
  return graph;
}

/// The first loop found from `unit`, as "a -> b -> a"; empty when none.
std::string loop_from(const std::map<std::string, std::set<std::string>>& graph, const std::string& unit,
                      std::vector<std::string>& path, std::set<std::string>& done) {
  const auto on_path = std::find(path.begin(), path.end(), unit);
  if (on_path != path.end()) {
    std::string shown;
    for (auto it = on_path; it != path.end(); ++it) shown += *it + " -> ";
    return shown + unit;
  }
  if (done.count(unit) != 0) return "";
  path.push_back(unit);
  const auto it = graph.find(unit);
  if (it != graph.end()) {
    for (const std::string& next : it->second) {
      std::string loop = loop_from(graph, next, path, done);
      if (!loop.empty()) return loop;
    }
  }
  path.pop_back();
  done.insert(unit);
  return "";
}

std::vector<std::string> unit_loops(const std::map<std::string, std::set<std::string>>& graph) {
  std::vector<std::string> loops;
  std::set<std::string> done;
  for (const auto& [unit, uses] : graph) {
    std::vector<std::string> path;
    std::string loop = loop_from(graph, unit, path, done);
    if (loop.empty()) continue;
    loops.push_back(std::move(loop));
    done.insert(path.begin(), path.end());  // the same loop is not reported again from another of its units
  }
  return loops;
}

TEST(Layering, NoUnitsOfAFolderIncludeEachOther) {
  // Within a folder, too, a unit may use another only if that one does not
  // use it back, directly or through others.
  std::vector<std::string> all;
  for (const auto& [layer, allowed] : may_use()) {
    for (std::string& loop : unit_loops(unit_includes(layer))) all.push_back(std::move(loop));
  }
  for (const std::string& loop : all) ADD_FAILURE() << "units include each other: " << loop;
  EXPECT_TRUE(all.empty());
}

TEST(Layering, TheLoopSearchFindsALoop) {
  const std::map<std::string, std::set<std::string>> graph = {
      {"v/a", {"v/b"}}, {"v/b", {"v/c"}}, {"v/c", {"v/a"}}, {"v/d", {"v/a"}}};
  const std::vector<std::string> loops = unit_loops(graph);
  ASSERT_EQ(loops.size(), 1u);
  EXPECT_EQ(loops[0], "v/a -> v/b -> v/c -> v/a");
  EXPECT_TRUE(unit_loops({{"v/a", {"v/b"}}, {"v/b", {}}, {"v/c", {"v/a", "v/b"}}}).empty());
}

TEST(Layering, TheProgramEntryUsesOnlyTheCommandLine) {
  for (const Include& inc : project_includes(source_dir() / "main.cpp")) EXPECT_EQ(inc.folder, "cli");
}

}  // namespace
}  // namespace sb
