// Fuzzes the whole compile step on a pair of descriptions held in one input.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sb::fuzz::report(sb::fuzz::run_compile_step(sb::fuzz::bytes_of(data, size)));
}
