#pragma once
// The digests the default build must match, read from the one list that
// holds them (tests/data/expected-build.txt, as the independent check of the
// format gave them): no test keeps a copy of its own.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "tests/test_paths.h"

namespace sb::test {

struct ExpectedFile {
  std::string sha256;
  std::uintmax_t size = 0;
  std::string name;
};

/// The published digests, one group per comment line: first the files a build
/// leaves behind, then the two description files it deletes again.
inline std::vector<std::vector<ExpectedFile>> expected_groups() {
  std::ifstream in(test::expected_build_file());
  std::vector<std::vector<ExpectedFile>> groups;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == '#') {
      groups.emplace_back();
      continue;
    }
    std::istringstream fields(line);
    ExpectedFile file;
    fields >> file.sha256 >> file.size >> file.name;
    if (!fields || groups.empty()) {
      ADD_FAILURE() << "unreadable line in the expected-build list: " << line;
      continue;
    }
    groups.back().push_back(file);
  }
  return groups;
}

/// The digest and size of one file of the default build; a name the list
/// does not hold fails the test.
inline ExpectedFile golden(const std::string& name) {
  for (const auto& group : expected_groups()) {
    for (const ExpectedFile& file : group) {
      if (file.name == name) return file;
    }
  }
  ADD_FAILURE() << name << " is not in the expected-build list";
  return {};
}

}  // namespace sb::test
