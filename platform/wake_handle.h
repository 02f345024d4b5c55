#pragma once
// What ends a wait early, in the form each system waits on.

namespace sb {

#if defined(_WIN32)
/// An event handle: the wait ends once it is set.
using WakeHandle = void*;
inline constexpr WakeHandle kNoWakeHandle = nullptr;
#else
/// A descriptor: the wait ends once it is readable.
using WakeHandle = int;
inline constexpr WakeHandle kNoWakeHandle = -1;
#endif

}  // namespace sb
