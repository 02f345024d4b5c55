#include "platform/memory.h"

#include <cstdlib>  // defines __GLIBC__ with the C library that has mallopt
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sb {
namespace {

/// Freed memory kept at the top of the heap, and the size from which a block
/// gets a mapping of its own (the largest the C library allows).
constexpr int kKeptBytes = 512 << 20;
constexpr int kOwnMappingBytes = 32 << 20;

}  // namespace

void keep_freed_memory() {
#if defined(__GLIBC__)
  mallopt(M_TRIM_THRESHOLD, kKeptBytes);
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
#endif
}

}  // namespace sb
