#pragma once
// What the system holds resident of a range of the process's pages, by asking it
// (mincore). Any thread, any time; nothing allocated.

#include <cstddef>
#include <cstdint>

namespace vuvuvu::platform {

// The bytes the system holds resident in [start, end), whole pages; from `start` up to
// the first page the system will not tell of (one not mapped), 0 past it.
size_t ResidentIn(uintptr_t start, uintptr_t end);

}  // namespace vuvuvu::platform
