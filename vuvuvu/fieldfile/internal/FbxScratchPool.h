#pragma once
// Buffers of decoded arrays given back when their block is freed, kept for the next
// blocks read from the same file. Readers enter and leave many child blocks of similar
// shape, in every section; reusing their buffers keeps the memory in the process
// instead of handing it back to the system and faulting it in again for every block.
// With an account, the idle buffers and the arrays the account holds stay within
// its limit together: idle memory never passes what the file may hold decoded.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxFileAccount;

class FbxScratchPool {
public:
    // Smaller buffers come and go through the memory handlers directly.
    static constexpr uint64_t kMinPooledBytes = 65536;
    static constexpr int32_t kMaxBuffers = 256;

    FbxScratchPool() = default;
    // The account the arrays spend from; not owned, null for none.
    void SetAccount(const FbxFileAccount* account) { mAccount = account; }
    ~FbxScratchPool();
    FbxScratchPool(const FbxScratchPool&) = delete;
    FbxScratchPool& operator=(const FbxScratchPool&) = delete;

    // A buffer of at least bytes (16-byte aligned); capacity receives its real size.
    void* Take(uint64_t bytes, uint64_t& capacity);
    void Give(void* buffer, uint64_t capacity);
    // Frees every idle buffer.
    void Release();

    int32_t Count() const { return mEntries.Count(); }
    uint64_t IdleBytes() const { return mIdleBytes; }

private:
    struct Entry {
        void* buffer;
        uint64_t capacity;
    };
    // Frees idle buffers, largest first, until they fit beside the account's buffers in use.
    void TrimToAccount();

    FbxDynArray<Entry> mEntries;
    uint64_t mIdleBytes = 0;
    const FbxFileAccount* mAccount = nullptr;
};

}  // namespace vuvuvu
