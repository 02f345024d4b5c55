// Fuzzes the language server's message reader and the server behind it.

#include <cstddef>
#include <cstdint>

#include "fuzz/lsp_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return sb::fuzz::report(sb::fuzz::run_lsp_messages(sb::fuzz::bytes_of(data, size)));
}
