/*
 * Measures the heaps of glibc's malloc from the XML text malloc_info prints. ReadMallocInfo hands
 * malloc_info a stream whose writes go to Take, which cuts the bytes into lines; Line gathers one
 * heap's figures until its closing tag adds them to the first heap's measure or to the joint one
 * of the others. A figure that can't be used sets a failed flag, and the text is still read to its
 * end. Without glibc there is no reading, just false.
 */
#include "vuvuvu/base/platform/internal/FbxPlatformMallocInfo.h"

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace vuvuvu::platform {
namespace {

// The number after `name="` in the text, or SIZE_MAX where there is none.
size_t Field(std::string_view text, std::string_view name) {
    const size_t at = text.find(name);
    if (at == std::string_view::npos) return SIZE_MAX;
    size_t value = 0;
    for (size_t i = at + name.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Tested before each digit, so the step below cannot overflow; a number too large reads as
        // missing.
        if (value > (SIZE_MAX - 9) / 10) return SIZE_MAX;
        value = value * 10 + size_t(text[i] - '0');
    }
    return value;
}

}  // namespace

void MallocInfoReader::Take(const char* bytes, size_t size) {
    while (size > 0) {
        const auto* end = static_cast<const char*>(std::memchr(bytes, '\n', size));
        const size_t part = end ? size_t(end - bytes) : size;
        if (length == 0 && end) {
            // A whole line in the bytes: read where it lies.
            Line(std::string_view(bytes, part));
        } else {
            // A part that no longer fits is not copied but still counted, so the newline, perhaps
            // calls later, finds the line too long.
            if (length + part <= sizeof line) std::memcpy(line + length, bytes, part);
            length += part;
            if (end) {
                if (length > sizeof line) {
                    failed = true;
                } else {
                    Line(std::string_view(line, length));
                }
                length = 0;
            }
        }
        if (!end) break;
        bytes += part + 1;
        size -= part + 1;
    }
}

void MallocInfoReader::Line(std::string_view line) {
    if (line.starts_with("<heap ")) {
        inHeap = true;
        // SIZE_MAX marks a figure not yet seen, which the closing tag refuses.
        system = fast = rest = SIZE_MAX;
        listed = givenBack = 0;
    } else if (line == "</malloc>") {
        ended = true;
    } else if (!inHeap) {
        return;
    } else if (line.starts_with("  <size ") || line.starts_with("  <unsorted ")) {
        const size_t total = Field(line, "total=\""), count = Field(line, "count=\"");
        // These limits keep count * keeps and the running sum from wrapping.
        if (total == SIZE_MAX || count == SIZE_MAX || count > SIZE_MAX / keeps || total > SIZE_MAX - listed)
            failed = true;
        if (failed) return;
        listed += total;
        if (total > count * keeps) givenBack += total - count * keeps;
    } else if (line.starts_with("<total type=\"fast\"")) {
        fast = Field(line, "size=\"");
    } else if (line.starts_with("<total type=\"rest\"")) {
        rest = Field(line, "size=\"");
    } else if (line.starts_with("<system type=\"current\"")) {
        system = Field(line, "size=\"");
    } else if (line.starts_with("<aspace type=\"subheaps\"")) {
        const size_t count = Field(line, "size=\"");
        if (count == SIZE_MAX) failed = true;
        if (!failed) otherHeaps += count;
    } else if (line == "</heap>") {
        // Tested in this order, no subtraction below can wrap. With system 1000, fast 100, rest
        // 300, listed 250 and givenBack 200, held grows by 600 and resident by 800; for a first
        // heap, mainTop is 150.
        if (system == SIZE_MAX || fast == SIZE_MAX || rest == SIZE_MAX || fast > system ||
            rest > system - fast || givenBack > system) {
            failed = true;
            return;
        }
        if (heaps == 0) {
            mainSystem = system;
            // Listed sizes carry flag bits: what is left is the top, or a little less.
            mainTop = fast + rest > listed ? fast + rest - listed : 0;
        }
        ArenaMeasure& arena = heaps == 0 ? main : others;
        arena.held += system - fast - rest;
        arena.resident += system - givenBack;
        inHeap = false;
        ++heaps;
    }
}

#if defined(__GLIBC__)

namespace {

ssize_t TakeInfo(void* reader, const char* bytes, size_t size) {
    static_cast<MallocInfoReader*>(reader)->Take(bytes, size);
    // The whole size is reported even after a bad line, as a short count would be a write error to
    // the stream.
    return ssize_t(size);
}

}  // namespace

bool ReadMallocInfo(MallocInfoReader& reader) {
    FILE* file = fopencookie(&reader, "w", {nullptr, &TakeInfo, nullptr, nullptr});
    if (!file) return false;
    // A buffer of the caller's, not one the C library would make in the heap being
    // read: the list reaches the reader a buffer at a time.
    char buffer[16384];
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    // The flush passes on the last, part-filled buffer while its failure can still be told.
    const bool listed = malloc_info(0, file) == 0 && std::fflush(file) == 0;
    std::fclose(file);
    return listed && reader.Whole();
}

#else

bool ReadMallocInfo(MallocInfoReader&) {
    return false;
}

#endif

}  // namespace vuvuvu::platform
