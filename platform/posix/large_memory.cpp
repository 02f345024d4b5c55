#include "platform/large_memory.h"

#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace sb {
namespace {

/// The size of a large page, and the smallest block worth one of its own.
constexpr std::size_t kLargePage = std::size_t{2} << 20;
constexpr std::size_t kOwnMappingFrom = 2 * kLargePage;

std::size_t whole_large_pages(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

class LargePageMemory final : public std::pmr::memory_resource {
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    if (bytes < kOwnMappingFrom || alignment > kLargePage) {
      return std::pmr::new_delete_resource()->allocate(bytes, alignment);
    }
    const std::size_t size = whole_large_pages(bytes);
    // One large page more than asked for, so that a boundary of large pages
    // falls inside; the ends either side of the aligned block go back at once.
    void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    if (aligned > start) ::munmap(mapped, aligned - start);
    if (const std::size_t tail = start + kLargePage - aligned; tail > 0) {
      ::munmap(reinterpret_cast<void*>(aligned + size), tail);
    }
    void* block = reinterpret_cast<void*>(aligned);
    // Only advice: without large pages the block works as any other.
    ::madvise(block, size, MADV_HUGEPAGE);
    return block;
  }

  void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override {
    if (bytes < kOwnMappingFrom || alignment > kLargePage) {
      std::pmr::new_delete_resource()->deallocate(block, bytes, alignment);
      return;
    }
    ::munmap(block, whole_large_pages(bytes));
  }

  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace

std::pmr::memory_resource* large_memory() {
  static LargePageMemory memory;
  return &memory;
}

void use_large_memory_by_default() { std::pmr::set_default_resource(large_memory()); }

}  // namespace sb
