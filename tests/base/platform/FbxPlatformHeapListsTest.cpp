// The two lists the held heap's measure reads: the process's mappings, where the other
// arenas' heaps are found by their size and shape, and glibc's list of its arenas by
// size class, which reaches its reader cut anywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "vuvuvu/base/platform/internal/FbxPlatformArenaHeaps.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMallocInfo.h"

namespace vuvuvu::platform {
namespace {

int HeapsFound(std::string_view maps, uintptr_t heapBytes) {
    ArenaHeapsReader reader(heapBytes);
    for (size_t at = 0; at < maps.size();) {
        // A list whose last line has no newline ends there.
        const size_t end = std::min(maps.find('\n', at), maps.size());
        reader.Line(maps.substr(at, end - at));
        at = end + 1;
    }
    return reader.Found();
}

// Heaps of 8 MiB, as glibc maps them under glibc.malloc.hugetlb=2 with 2 MiB huge
// pages: two a thread's arena, one grown nearly whole, one with its front only, and
// one grown whole whose neighbour's front joins its mapping; between them the
// threads' stacks with their guard pages (one of the heaps' size, at a multiple of
// it), and named mappings.
constexpr std::string_view kHeapsOfHugePages =
    "562dda055000-562dda076000 rw-p 00000000 00:00 0                          [heap]\n"
    "7fe503800000-7fe503a00000 rw-p 00000000 00:00 0 \n"
    "7fe503a00000-7fe504000000 ---p 00000000 00:00 0 \n"
    "7fe504800000-7fe504a00000 rw-p 00000000 00:00 0 \n"
    "7fe504a00000-7fe505000000 ---p 00000000 00:00 0 \n"
    "7fe507800000-7fe507ffb000 rw-p 00000000 00:00 0 \n"
    "7fe507ffb000-7fe508000000 ---p 00000000 00:00 0 \n"
    "7fe508000000-7fe5087fb000 rw-p 00000000 00:00 0 \n"
    "7fe5087fb000-7fe508800000 ---p 00000000 00:00 0 \n"
    "7fe508800000-7fe509200000 rw-p 00000000 00:00 0 \n"
    "7fe509200000-7fe509800000 ---p 00000000 00:00 0 \n"
    "7fe50a3dc000-7fe50a3dd000 ---p 00000000 00:00 0 \n"
    "7fe50a3dd000-7fe50abdd000 rw-p 00000000 00:00 0 \n"
    "7fe50b7ff000-7fe50b800000 ---p 00000000 00:00 0 \n"
    "7fe50b800000-7fe50c000000 rw-p 00000000 00:00 0 \n"
    "7fe50abdd000-7fe50abde000 ---p 00000000 00:00 0 \n"
    "7fe50c6d5000-7fe50c6d7000 rw-p 00000000 00:00 0 \n"
    "7fe50c6d7000-7fe50c6db000 r--p 00000000 00:00 0                          [vvar]\n"
    "7fe50d000000-7fe50d800000 rw-p 00001000 08:01 1234                       /tmp/a file\n"
    "7ffe11002000-7ffe11023000 rw-p 00000000 00:00 0                          [stack]\n";

// Heaps of 64 MiB, glibc's usual: four fronts of 9 MiB, each followed by the rest of
// its reservation, and one grown whole.
constexpr std::string_view kUsualHeaps =
    "7f76f8000000-7f76f88e5000 rw-p 00000000 00:00 0 \n"
    "7f76f88e5000-7f76fc000000 ---p 00000000 00:00 0 \n"
    "7f76fc000000-7f76fc8e5000 rw-p 00000000 00:00 0 \n"
    "7f76fc8e5000-7f7700000000 ---p 00000000 00:00 0 \n"
    "7f7700000000-7f77008e5000 rw-p 00000000 00:00 0 \n"
    "7f77008e5000-7f7704000000 ---p 00000000 00:00 0 \n"
    "7f7708000000-7f770c000000 rw-p 00000000 00:00 0 \n"
    "7f770e1a7000-7f770e1a8000 ---p 00000000 00:00 0 \n"
    "7f770e1a8000-7f770e9a8000 rw-p 00000000 00:00 0 \n";

TEST(FbxPlatformHeapLists, TheOtherArenasHeapsAreFoundByTheirSize) {
    constexpr uintptr_t kMiB = uintptr_t{1} << 20;
    const struct {
        const char* what;
        std::string_view maps;
        uintptr_t heapBytes;
        int found;
    } cases[] = {
        {"heaps of huge pages, read at their size", kHeapsOfHugePages, 8 * kMiB, 6},
        {"heaps of huge pages, read at the usual size", kHeapsOfHugePages, kArenaHeapBytes, 0},
        {"usual heaps, read at their size", kUsualHeaps, kArenaHeapBytes, 4},
        {"usual heaps, read at the size of huge pages'", kUsualHeaps, 8 * kMiB, 0},
        {"usual heaps up to the one grown whole, its newline left out",
         kUsualHeaps.substr(0, kUsualHeaps.find("\n7f770e1a7000")), kArenaHeapBytes, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HeapsFound(c.maps, c.heapBytes), c.found);
    }
}

// One arena of glibc's list: its size classes (each free chunk of `chunk` bytes), its
// free bytes and its size.
std::string Arena(int number, int classes, size_t chunk, size_t system, bool other) {
    std::string text = "<heap nr=\"" + std::to_string(number) + "\">\n<sizes>\n";
    size_t free = 0;
    for (int i = 0; i < classes; ++i) {
        const size_t count = size_t(i % 3 + 1);
        text += "  <size from=\"" + std::to_string(chunk) + "\" to=\"" + std::to_string(chunk) +
                "\" total=\"" + std::to_string(count * chunk) + "\" count=\"" + std::to_string(count) +
                "\"/>\n";
        free += count * chunk;
    }
    text += "</sizes>\n<total type=\"fast\" count=\"0\" size=\"0\"/>\n";
    text += "<total type=\"rest\" count=\"1\" size=\"" + std::to_string(free) + "\"/>\n";
    text += "<system type=\"current\" size=\"" + std::to_string(system) + "\"/>\n";
    text += "<system type=\"max\" size=\"" + std::to_string(system) + "\"/>\n";
    if (other) text += "<aspace type=\"subheaps\" size=\"2\"/>\n";
    return text + "</heap>\n";
}

// A list of 65 arenas, past 150 KiB, gives the same measure however the stream cuts
// it: at every byte, at odd sizes, at the C library's buffer, or whole; a line cut
// across two buffers and longer than the reader holds fails the list instead of
// being read in part.
TEST(FbxPlatformHeapLists, AListOfManyArenasReadsTheSameCutAnywhere) {
    constexpr size_t kKeeps = 1000, kChunk = 5000, kSystem = size_t{8} << 20;
    constexpr int kArenas = 65, kClasses = 40;
    std::string list = "<malloc version=\"1\">\n";
    for (int i = 0; i < kArenas; ++i) list += Arena(i, kClasses, kChunk, kSystem, i > 0);
    list += "<total type=\"fast\" count=\"0\" size=\"0\"/>\n</malloc>\n";
    ASSERT_GT(list.size(), size_t{150} << 10);
    // Of each arena: its blocks, and all but what each free chunk gives back past kKeeps.
    size_t free = 0;
    for (int i = 0; i < kClasses; ++i) free += size_t(i % 3 + 1) * kChunk;
    const size_t givenBack = free - free / kChunk * kKeeps;
    for (const size_t cut : {size_t{1}, size_t{7}, size_t{511}, size_t{4096}, size_t{16384}, list.size()}) {
        SCOPED_TRACE(cut);
        MallocInfoReader reader(kKeeps);
        for (size_t at = 0; at < list.size(); at += cut)
            reader.Take(list.data() + at, std::min(cut, list.size() - at));
        ASSERT_TRUE(reader.Whole());
        EXPECT_EQ(reader.heaps, kArenas);
        EXPECT_EQ(reader.otherHeaps, size_t{2} * (kArenas - 1));
        EXPECT_EQ(reader.main.held, kSystem - free);
        EXPECT_EQ(reader.main.resident, kSystem - givenBack);
        EXPECT_EQ(reader.others.held, (kArenas - 1) * (kSystem - free));
        EXPECT_EQ(reader.others.resident, (kArenas - 1) * (kSystem - givenBack));
    }
    const std::string longLine =
        "  <size from=\"1\" " + std::string(600, ' ') + "total=\"1\" count=\"1\"/>\n";
    std::string broken = list;
    broken.insert(broken.find("</sizes>"), longLine);
    MallocInfoReader reader(kKeeps);
    for (size_t at = 0; at < broken.size(); at += 7)
        reader.Take(broken.data() + at, std::min<size_t>(7, broken.size() - at));
    EXPECT_FALSE(reader.Whole());
}

}  // namespace
}  // namespace vuvuvu::platform
