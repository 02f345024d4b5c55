// Writes the two descriptions of the largest generated scenario (a line of
// 1000000 m) into a folder, as Largest_linea.txt and Largest_1-.txt, for the
// browser test to preview.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "large_scenario.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: large_scenario_files FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  const sb::bench::GeneratedScenario scenario = sb::bench::largest_scenario();
  std::ofstream(folder / "Largest_linea.txt", std::ios::binary) << scenario.line;
  std::ofstream(folder / "Largest_1-.txt", std::ios::binary) << scenario.train;
  return 0;
}
