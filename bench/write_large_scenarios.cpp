// Writes the generated scenarios of the benchmarks as description files, for
// the process-level comparisons of bench/speed_ratios.sh.
// Usage: write_large_scenarios DIR

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "large_scenario.h"

namespace {

// Writes in binary mode, so newlines are not translated. It reports success only if the stream is
// still good after the flush, so a file that cannot be opened or written gives false.
bool write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

// The train file is written only if the line file was. create_directories throws on failure rather
// than returning false.
bool write_pair(const std::filesystem::path& dir, const sb::bench::GeneratedScenario& s) {
  std::filesystem::create_directories(dir);
  return write(dir / "Grande_linea.txt", s.line) && write(dir / "Grande_9000-.txt", s.train);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: write_large_scenarios DIR\n", stderr);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  if (!write_pair(dir / "largest", sb::bench::largest_scenario()) ||
      !write_pair(dir / "faulty", sb::bench::largest_scenario_with_ten_faults())) {
    std::fputs("write_large_scenarios: could not write the descriptions\n", stderr);
    return 1;
  }
  return 0;
}
