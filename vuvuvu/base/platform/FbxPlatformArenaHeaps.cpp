/*
 * Finds the heaps of malloc's thread arenas in /proc/self/maps and adds up what they hold
 * resident. MeasureArenaHeaps cuts the map into lines and feeds them to a reader for each possible
 * heap size, then picks the reader whose count fits the caller's. A reader remembers only the
 * mapping just before, so lines must reach it whole and in the map's order.
 */
#include "vuvuvu/base/platform/internal/FbxPlatformArenaHeaps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformResidentPages.h"

namespace vuvuvu::platform {

// A partly grown heap shows as a writable front starting at a multiple of mHeapBytes, then an
// inaccessible rest; the front is only noted, and counted once the next line proves the rest.
void ArenaHeapsReader::Line(std::string_view line) {
    uintptr_t start = 0, end = 0;
    size_t at = 0;
    const auto hex = [&](uintptr_t& value) {
        for (; at < line.size(); ++at) {
            const char c = line[at];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) break;
            value = value * 16 + uintptr_t(digit);
        }
    };
    hex(start);
    if (at >= line.size() || line[at] != '-') return;
    ++at;
    hex(end);
    if (line.size() < at + 5) return;
    const std::string_view access = line.substr(at + 1, 4);
    // Anonymous: the offset, the device and inode 0, then no name.
    std::string_view field;
    int fields = 0;
    size_t i = at + 5;
    for (; i < line.size() && fields < 3; ++fields) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t from = i;
        while (i < line.size() && line[i] != ' ') ++i;
        field = line.substr(from, i - from);
    }
    while (i < line.size() && line[i] == ' ') ++i;
    // `field` holds the last field read, the inode.
    const bool anonymous = fields == 3 && field == "0" && i == line.size();
    // What the previous line left is taken and cleared, so a front or guard counts only for the
    // mapping directly after it.
    const uintptr_t frontStartWas = mFrontStart, frontEndWas = mFrontEnd, guardEndWas = mGuardEnd;
    mFrontStart = mFrontEnd = mGuardEnd = 0;
    if (!anonymous) return;
    // A heap grown whole and the next heap's front, side by side, are one mapping: the
    // reservation's rest that follows shows how many heaps it holds.
    if (access == "---p" && frontEndWas == start && end % mHeapBytes == 0 && end - frontEndWas < mHeapBytes) {
        mResident += ResidentIn(frontStartWas, frontEndWas);
        // With heaps of H bytes, a front of H + a and a rest of H - a span 2H: two heaps.
        mFound += int((end - frontStartWas) / mHeapBytes);
    } else if (access == "---p") {
        mGuardEnd = end;
    } else if (access == "rw-p" && start % mHeapBytes == 0 && end > start) {
        // A thread's stack of the heap's size lies just above its guard pages.
        if (end - start == mHeapBytes && guardEndWas != start) {
            mResident += ResidentIn(start, end);
            ++mFound;
        } else if ((end - start) % mHeapBytes != 0) {
            mFrontStart = start;
            mFrontEnd = end;
        }
    }
}

uintptr_t HugeArenaHeapBytes() {
    // glibc's own source of the size: "Hugepagesize:" in /proc/meminfo, in kB.
    static const uintptr_t bytes = [] {
        char text[8192];
        if (!ReadSystemFile("/proc/meminfo", text, sizeof text)) return uintptr_t{0};
        const char* at = std::strstr(text, "Hugepagesize:");
        if (!at) return uintptr_t{0};
        at += std::strlen("Hugepagesize:");
        while (*at == ' ') ++at;
        uintptr_t kilobytes = 0;
        // The bound leaves kilobytes under 2^44, so the heap size below stays under 2^56 and
        // cannot wrap in 64 bits.
        for (; *at >= '0' && *at <= '9' && kilobytes < (uintptr_t{1} << 40); ++at)
            kilobytes = kilobytes * 10 + uintptr_t(*at - '0');
        // A huge page of 2048 kB gives 8 MiB.
        const uintptr_t heap = 4 * (kilobytes << 10);
        // A power of two below the usual size, or none.
        return heap > 0 && heap < kArenaHeapBytes && (heap & (heap - 1)) == 0 ? heap : uintptr_t{0};
    }();
    return bytes;
}

ArenaHeaps MeasureArenaHeaps(size_t expected) {
    const int file = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (file < 0) return {};
    const uintptr_t huge = HugeArenaHeapBytes();
    ArenaHeapsReader usual(kArenaHeapBytes), ofHugePages(huge ? huge : kArenaHeapBytes);
    char text[16384];
    size_t held = 0;
    bool read = true;
    for (;;) {
        // Appends after the unfinished line kept from the last round.
        const ssize_t got = ::read(file, text + held, sizeof text - held);
        if (got < 0) {
            read = false;
            break;
        }
        held += size_t(got);
        size_t done = 0;
        for (size_t end;
             (end = std::string_view(text + done, held - done).find('\n')) != std::string_view::npos;
             done += end + 1) {
            const std::string_view line(text + done, end);
            usual.Line(line);
            if (huge) ofHugePages.Line(line);
        }
        if (got == 0) break;
        // A line longer than the text names a file: no heap.
        if (done == 0 && held == sizeof text) {
            held = 0;
            continue;
        }
        std::memmove(text, text + done, held - done);
        held -= done;
    }
    close(file);
    // A map read in part would undercount, so it answers as empty.
    if (!read) return {};
    // The usual size wins unless it misses the expected count and the other meets it exactly:
    // expecting 3, counts of 0 and 3 choose the huge-page reader, 3 and 3 the usual.
    const ArenaHeapsReader& shown =
        huge && size_t(usual.Found()) != expected && size_t(ofHugePages.Found()) == expected ? ofHugePages
                                                                                             : usual;
    return {shown.Resident(), shown.Found()};
}

}  // namespace vuvuvu::platform
