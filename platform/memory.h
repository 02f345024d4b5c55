#pragma once
// How the process hands freed memory back to the system.

namespace sb {

/// Keeps the memory the program frees for its next allocations rather than
/// handing it back to the system at each large free. Builds run one after
/// another on several threads, each taking and freeing megabytes; handing
/// them back costs every core a flush of its address translations, which
/// undoes the gain of the threads. Affects the whole process.
void keep_freed_memory();

}  // namespace sb
