#pragma once
// glibc's list of its arenas by size class (malloc_info), read as glibc writes it, a
// buffer at a time: of each arena, its blocks, and the most of it that can be resident,
// a size class's free chunks keeping no more than a given count of bytes each (a single
// count over every chunk would price each small one at two pages). Any thread; nothing
// allocated but the stream glibc writes through, the buffer on the caller's stack.

#include <cstddef>
#include <string_view>

#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

namespace vuvuvu::platform {

struct MallocInfoReader {
    // The most of a free chunk's bytes that can stay resident once trimmed.
    explicit MallocInfoReader(size_t freeChunkKeeps) : keeps(freeChunkKeeps) {}

    size_t keeps;
    char line[512];
    size_t length = 0;
    bool failed = false, inHeap = false, ended = false;
    int heaps = 0;
    // Of the main arena (the first listed), and of the others together, with the
    // heaps glibc mapped for those.
    ArenaMeasure main, others;
    size_t mainSystem = 0, mainTop = 0, otherHeaps = 0;
    // Of the arena being read: its size, its free bytes, those its size classes list
    // (all but the top) and what the trim gave back.
    size_t system = 0, fast = 0, rest = 0, listed = 0, givenBack = 0;

    // The next bytes of the list, cut anywhere.
    void Take(const char* bytes, size_t size);
    // One line of it, without its newline.
    void Line(std::string_view line);
    // Whether the list was read whole and made sense.
    bool Whole() const { return !failed && ended && !inHeap && heaps > 0; }
};

// Has glibc list its arenas, each under its lock, to the reader; false where the list
// cannot be had whole.
bool ReadMallocInfo(MallocInfoReader& reader);

}  // namespace vuvuvu::platform
