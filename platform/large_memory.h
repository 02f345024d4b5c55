#pragma once
// Memory for the few buffers of many megabytes (the route plan as it is
// written out, a line image read back).

#include <memory_resource>

namespace sb {

/// Hands out blocks of several megabytes as whole pages the system may back
/// with large pages, and smaller blocks as the usual heap does. On a virtual
/// machine a first write to a page of an ordinary block costs more than the
/// work done on it: the largest route plan took five thousand of them.
std::pmr::memory_resource* large_memory();

/// Makes large_memory() what the containers that name no memory of their own
/// take from (std::pmr's default). Affects the whole process: called once,
/// when the program starts.
void use_large_memory_by_default();

}  // namespace sb
