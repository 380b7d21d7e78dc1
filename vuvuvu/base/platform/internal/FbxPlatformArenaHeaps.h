#pragma once
// The heaps glibc maps for its arenas other than the main one (threads' arenas), found
// in the process's list of mappings: each reserved at a multiple of its size and
// mapped read-write from its start, the rest of the reservation unreadable (or the
// whole of it read-write, which the next heap's front, reserved beside it, may join). The size is 64 MiB, or
// 4 large pages where glibc takes the system's huge pages (glibc.malloc.hugetlb=2). Any thread, any time;
// nothing allocated, the list read through a buffer on the stack.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vuvuvu::platform {

// Of the list of mappings, read line by line, the heaps of one size, with what the
// system holds resident in each (ResidentIn).
class ArenaHeapsReader {
public:
    explicit ArenaHeapsReader(uintptr_t heapBytes) : mHeapBytes(heapBytes) {}
    // One line of /proc/self/maps, without its newline.
    void Line(std::string_view line);

    size_t Resident() const { return mResident; }
    int Found() const { return mFound; }

private:
    uintptr_t mHeapBytes;
    size_t mResident = 0;
    int mFound = 0;
    // The last line's mapping, where it may be a heap's front; its end, where it is
    // unreadable and no heap's (a thread stack's guard).
    uintptr_t mFrontStart = 0, mFrontEnd = 0, mGuardEnd = 0;
};

// The sizes a heap of glibc's may have in this process: 64 MiB, and 4 of the system's
// default huge page, read once.
constexpr uintptr_t kArenaHeapBytes = uintptr_t{64} << 20;
uintptr_t HugeArenaHeapBytes();

// The other arenas' heaps the list of mappings shows, of the size of which it shows
// `expected` (malloc_info's count), else of 64 MiB, and what the system holds resident
// in them; none where the list cannot be read.
struct ArenaHeaps {
    size_t resident = 0;
    int found = 0;
};
ArenaHeaps MeasureArenaHeaps(size_t expected);

}  // namespace vuvuvu::platform
