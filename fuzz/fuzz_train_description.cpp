// Fuzzes the train half of the parse: any train description after the embedded line.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sb::fuzz::report(sb::fuzz::run_train_description(sb::fuzz::bytes_of(data, size)));
}
