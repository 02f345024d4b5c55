// Reading the three binary files of the largest scenario back into the model.

#include <benchmark/benchmark.h>

#include "compiler/compile_step.h"
#include "format/binary_decoder.h"
#include "large_scenario.h"
#include "platform/folder.h"

namespace {

// Compiles the largest generated scenario once into its three binary files, then times decoding
// those bytes back into a grid, a header and track cells.
struct Files {
  std::string line_image, profile, track;
};

const Files& largest_files() {
  // Built on the first call and shared by every later run, so the compile step stays out of the
  // timing.
  static const Files files = [] {
    const sb::ScenarioIdentity id{"Grande", "9000"};
    const sb::bench::GeneratedScenario scenario = sb::bench::largest_scenario();
    sb::MemoryFolder folder;
    folder.replace(id.line_description_file(), scenario.line);
    folder.replace(id.train_description_file(), scenario.train);
    sb::ScenarioModel model;
    model.identity = id;
    sb::memorizza_percorso(model, 1, folder);
    // Copies the three files out of the memory folder before it goes out of scope.
    return Files{*folder.read(id.line_image_file()), *folder.read(id.profile_file()), *folder.read(id.track_file())};
  }();
  return files;
}

void BM_DecodeLargestScenario(benchmark::State& state) {
  const Files& f = largest_files();
  for (auto _ : state) {
    sb::Grid grid = sb::decode_line_image(f.line_image, "line image");
    sb::ScenarioHeader header = sb::decode_profile(f.profile, "profile");
    std::vector<sb::TrackCell> track = sb::decode_track(f.track, "track");
    // These calls keep the decoded results from being optimised away.
    benchmark::DoNotOptimize(grid.x.stored_bytes().data());
    benchmark::DoNotOptimize(track.data());
    benchmark::DoNotOptimize(header[85].word1);
  }
  // Counts the bytes of all three files once per iteration, so the rate is in input bytes per
  // second.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(f.line_image.size() + f.profile.size() + f.track.size()));
}
BENCHMARK(BM_DecodeLargestScenario)->Unit(benchmark::kMillisecond);

}  // namespace
