// The largest scenario the format allows: compile time, bytes written per
// second against a plain copy of the same bytes, and peak memory.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "compiler/compile_step.h"
#include "large_scenario.h"
#include "platform/folder.h"

namespace {

// Times the compile step of the largest generated scenario, once writing to a temporary folder and
// once in memory. It compares the disk run against copying the same files, and reports bytes per
// second and peak memory. The copy run reads the files that the disk run leaves in that folder, so
// it must come after it.
const sb::ScenarioIdentity kIdentity{"Grande", "9000"};

sb::MemoryFolder sources() {
  // Generated once; each call hands out a fresh folder holding copies of the two descriptions.
  static const sb::bench::GeneratedScenario scenario = sb::bench::largest_scenario();
  sb::MemoryFolder folder;
  folder.replace(kIdentity.line_description_file(), scenario.line);
  folder.replace(kIdentity.train_description_file(), scenario.train);
  return folder;
}

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes; it is the peak of the
  // whole process, earlier benchmarks included.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::filesystem::path scratch_folder() {
  auto dir = std::filesystem::temp_directory_path() / "sb-bench";
  std::filesystem::create_directories(dir);
  return dir;
}

/// Descriptions in memory, files to disk: the whole compile step.
void BM_LargestScenarioToDisk(benchmark::State& state) {
  const sb::MemoryFolder input = sources();
  sb::DiskFolder out(scratch_folder());
  std::int64_t bytes = 0;
  int errors = 0;
  for (auto _ : state) {
    // A fresh copy each iteration, so every run starts from the descriptions alone.
    sb::MemoryFolder in = input;
    sb::SplitFolder folder(in, out);
    sb::ScenarioModel model;
    model.identity = kIdentity;
    sb::memorizza_percorso(model, 1, folder);
    // Counts the iterations whose compile ended with an error code.
    errors += model.error_code != 0;
    for (const auto& name : {kIdentity.line_image_file(), kIdentity.profile_file(), kIdentity.track_file()}) {
      // The sizes are read from disk after each step and summed over all iterations.
      bytes += static_cast<std::int64_t>(std::filesystem::file_size(scratch_folder() / name));
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["faults"] = errors;
  state.counters["peak_MB"] = peak_memory_mb();
}
BENCHMARK(BM_LargestScenarioToDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The yardstick: copying files of the same sizes on the same disk.
void BM_CopySameBytes(benchmark::State& state) {
  const auto dir = scratch_folder();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& name : {kIdentity.line_image_file(), kIdentity.profile_file(), kIdentity.track_file()}) {
      const auto from = dir / name;
      // Skips when the disk run has left no file to copy.
      if (!std::filesystem::exists(from)) {
        state.SkipWithError("run BM_LargestScenarioToDisk first");
        return;
      }
      // The copy goes beside the original under the name plus ".copy", overwritten on every
      // iteration.
      std::filesystem::copy_file(from, dir / (name + ".copy"), std::filesystem::copy_options::overwrite_existing);
      bytes += static_cast<std::int64_t>(std::filesystem::file_size(from));
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The compile step alone, with every file kept in memory.
void BM_LargestScenarioInMemory(benchmark::State& state) {
  const sb::MemoryFolder input = sources();
  for (auto _ : state) {
    sb::MemoryFolder folder = input;
    sb::ScenarioModel model;
    model.identity = kIdentity;
    sb::memorizza_percorso(model, 1, folder);
    benchmark::DoNotOptimize(model.error_code);
  }
  state.counters["peak_MB"] = peak_memory_mb();
}
BENCHMARK(BM_LargestScenarioInMemory)->Unit(benchmark::kMillisecond);

}  // namespace
