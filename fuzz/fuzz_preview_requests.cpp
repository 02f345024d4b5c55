// Fuzzes the preview's request path: reading, checks and routes.

#include <cstddef>
#include <cstdint>

#include "fuzz/http_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sb::fuzz::report(sb::fuzz::run_preview_requests(sb::fuzz::bytes_of(data, size)));
}
