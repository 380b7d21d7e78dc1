#pragma once
// Sequentially consistent operations on 64-bit words, and a sleep.

#include <cstdint>

namespace vuvuvu {

// Returns the new value.
inline int64_t FbxAtomicIncrement(int64_t& counter) {
    return __atomic_add_fetch(&counter, 1, __ATOMIC_SEQ_CST);
}
inline int64_t FbxAtomicDecrement(int64_t& counter) {
    return __atomic_sub_fetch(&counter, 1, __ATOMIC_SEQ_CST);
}

// Stores 1 and returns the previous value.
inline int64_t FbxAtomicTestAndSet(int64_t& word) {
    return __atomic_exchange_n(&word, 1, __ATOMIC_SEQ_CST);
}

// Suspends the calling thread; 0 gives up the rest of its time slice.
void FbxSleep(uint32_t milliseconds);

}  // namespace vuvuvu
