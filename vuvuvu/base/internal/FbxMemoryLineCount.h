#pragma once
// The allocator's side of FbxMemoryLine: the count it keeps while a line is open.

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vuvuvu::memory_line {

// Set while a line is open; the allocator looks at nothing else when it is not.
extern std::atomic<bool> gOpen;

inline bool IsOpen() {
    return gOpen.load(std::memory_order_relaxed);
}
// Adds the bytes, or answers false, adding nothing, when they would take the
// count past the limit. Threads racing for the last room never
// pass it together.
bool Spend(size_t bytes);
// Takes the bytes off the count.
void Refund(size_t bytes);
// Counts a block taken as `taken` bytes at the `held` bytes it was given (the
// system rounds sizes up); the few bytes more may pass the limit.
void Settle(size_t taken, size_t held);

}  // namespace vuvuvu::memory_line
