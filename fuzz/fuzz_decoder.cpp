// Fuzzes the binary file decoder: any bytes as a line image, profile or track file.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sb::fuzz::report(sb::fuzz::run_decoder(sb::fuzz::bytes_of(data, size)));
}
