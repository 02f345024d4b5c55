// Fuzzes the field reader: a sequence of reads of every kind over any bytes.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sb::fuzz::report(sb::fuzz::run_field_reader(sb::fuzz::bytes_of(data, size)));
}
