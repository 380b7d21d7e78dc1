#pragma once
// A one-word lock taken by atomic exchange, yielding between tries. It has no
// owner and no recursion: a thread that takes it twice waits for ever.

#include <cstdint>

namespace vuvuvu {

class FbxSpinLock {
public:
    void Lock();
    void Unlock() { __atomic_store_n(&mWord, 0, __ATOMIC_RELEASE); }
    bool IsLocked() const { return __atomic_load_n(&mWord, __ATOMIC_RELAXED) != 0; }

private:
    int64_t mWord = 0;  // 0 free, 1 taken
};

}  // namespace vuvuvu
