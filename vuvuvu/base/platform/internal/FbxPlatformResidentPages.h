#pragma once
// What the system holds resident of a range of the process's pages, by asking it
// (mincore), and the small files of the system's it is read from. Any thread, any time;
// nothing allocated.

#include <cstddef>
#include <cstdint>

namespace vuvuvu::platform {

// The bytes the system holds resident in [start, end), whole pages; from `start` up to
// the first page the system will not tell of (one not mapped), 0 past it.
size_t ResidentIn(uintptr_t start, uintptr_t end);

// Reads a small file of the system's (/proc, /sys) whole into `text`, NUL-terminated, as
// much as fits; false where it cannot be read or is empty. Nothing allocated.
bool ReadSystemFile(const char* path, char* text, size_t size);

}  // namespace vuvuvu::platform
