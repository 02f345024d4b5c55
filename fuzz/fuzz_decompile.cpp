// Fuzzes the decompiler on three binary files held in one input.

#include <cstddef>
#include <cstdint>

#include "fuzz/decompile_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sb::fuzz::report(sb::fuzz::run_decompile(sb::fuzz::bytes_of(data, size)));
}
