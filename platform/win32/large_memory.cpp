#include "platform/large_memory.h"

namespace sb {

// Large pages on Windows need a privilege an author's account seldom has:
// the usual heap serves every block.
std::pmr::memory_resource* large_memory() { return std::pmr::new_delete_resource(); }

void use_large_memory_by_default() { std::pmr::set_default_resource(large_memory()); }

}  // namespace sb
