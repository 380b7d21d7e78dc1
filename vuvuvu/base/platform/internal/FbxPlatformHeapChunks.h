#pragma once
// What the process's heap gives up for a block, by the heap in use: glibc's chunks, or
// the address sanitizer's. Shared by this folder's files only; the rest of the library
// asks internal/FbxPlatformMemory.h.

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define VUVUVU_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VUVUVU_SANITIZER_HEAP 1
#endif
#endif

namespace vuvuvu::platform::chunks {

// size + more, rounded up to a multiple of `to` (a power of two); SIZE_MAX past it.
constexpr size_t RoundedUp(size_t size, size_t more, size_t to) {
    return size > SIZE_MAX - more - to ? SIZE_MAX : (size + more + to - 1) & ~(to - 1);
}

#if defined(VUVUVU_SANITIZER_HEAP)

// The address sanitizer's heap: a block holds exactly what was asked, after a
// 16-byte chunk header, rounded to 16. Its redzones past that and its quarantine
// are the sanitizer's own, as a test build's are.
constexpr size_t kLeastChunk = 16;
constexpr size_t ExpectedCapacity(size_t size) {
    return size;
}
constexpr size_t ChunkOf(size_t capacity) {
    return RoundedUp(capacity, 16, 16);
}
constexpr size_t FreshChunk(size_t size, size_t) {
    return ChunkOf(size);
}

#elif defined(__GLIBC__)

// glibc's heap: a chunk is the block and the 8-byte size before it, rounded to 16
// bytes, 32 at least; the block may also use the first 8 bytes of the next chunk,
// so it can hold the chunk less 8. A large block is a chunk mapped on its own:
// whole pages, of which it can hold all but a 16-byte header. The two are told
// apart by what they can hold: 8 past a multiple of 16, or a multiple of 16.
constexpr size_t kSizeField = 8;
constexpr size_t kMappedHeader = 16;
// Requests from here on may be mapped: the least of glibc's mapping thresholds,
// which only rises as mapped blocks are freed unless a program lowers it.
constexpr size_t kMappedFrom = size_t{128} << 10;
constexpr size_t kLeastChunk = 32;

constexpr size_t ArenaChunk(size_t size) {
    const size_t chunk = RoundedUp(size, kSizeField, 16);
    return chunk < kLeastChunk ? kLeastChunk : chunk;
}
constexpr size_t ExpectedCapacity(size_t size) {
    return ArenaChunk(size) - kSizeField;
}
constexpr bool MappedByItself(size_t capacity) {
    return capacity % 16 != kSizeField;
}
constexpr size_t ChunkOf(size_t capacity) {
    return MappedByItself(capacity) ? capacity + kMappedHeader : capacity + kSizeField;
}
constexpr size_t FreshChunk(size_t size, size_t page) {
    const size_t chunk = ArenaChunk(size);
    return size < kMappedFrom ? chunk : RoundedUp(chunk, kSizeField, page);
}
// Of a free chunk glibc's trim went through, the most of its bytes that stay on resident
// pages: those on the page it starts on (and the next, where its header and links
// cross into it) and on the page it ends on. Listed sizes carry the chunk's flag bits
// too, which the 16 bytes past its links cover.
constexpr size_t FreeChunkKeeps(size_t page) {
    constexpr size_t kHeaderAndLinks = 6 * sizeof(size_t);
    return 2 * page + kHeaderAndLinks + 16;
}

#else

// A heap whose chunks are not known here: the line does not open over it.
constexpr size_t ChunkOf(size_t capacity) {
    return capacity;
}
constexpr size_t FreshChunk(size_t size, size_t) {
    return size;
}

#endif

}  // namespace vuvuvu::platform::chunks
