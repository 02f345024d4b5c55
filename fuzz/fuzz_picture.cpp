// Fuzzes the picture: the three files of a scenario, decoded as `plot` reads
// them, drawn as SVG.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sb::fuzz::report(sb::fuzz::run_picture(sb::fuzz::bytes_of(data, size)));
}
