// Fuzzes the line half of the parse: any line description, the embedded train after it.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sb::fuzz::report(sb::fuzz::run_line_description(sb::fuzz::bytes_of(data, size)));
}
