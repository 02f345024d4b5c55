#pragma once
// The table of this run's temporaries as the handlers that end a run read it:
// without locks and without allocating, from a signal handler or a console's
// control thread.

namespace sb {

/// Calls `remove` with the path of each temporary remembered now.
void for_each_remembered_temporary(void (*remove)(const char* path));

}  // namespace sb
