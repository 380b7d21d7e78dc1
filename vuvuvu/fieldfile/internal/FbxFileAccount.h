#pragma once
// The account one open field file spends from: the caller's FbxMemoryAccount, or one
// of its own when the caller gives none. An array inflates to as much as 1032 times
// its stored bytes, so without a bound over the whole file a few megabytes of zeros
// could ask for gigabytes. A decode spends its bytes for good: its buffer is freed
// when its block is left, but what a reader copied out of it stays in the scene, so
// freeing buffers must not let the file decode its limit again. What the buffers in
// use hold is counted apart, for a new read and the scratch pool. An account held to
// the memory line (FbxMemoryAccount::HoldTo) refuses only what cannot fit beside what
// the process holds, so what the file decodes is also bounded apart, to what the
// file's own account would let it decode, or the caller's limit when that is higher:
// the decode work a few megabytes of zeros can ask for stays bounded either way.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cassert>
#include <cstdint>

#include "vuvuvu/base/memory/FbxMemoryAccount.h"

namespace vuvuvu {

class FbxFileAccount {
public:
    explicit FbxFileAccount(int64_t limit = INT64_MAX) : mOwn(limit) {}
    FbxFileAccount(const FbxFileAccount&) = delete;
    FbxFileAccount& operator=(const FbxFileAccount&) = delete;

    // A new read: nothing refused. A caller's account (not owned, null for none) keeps
    // what earlier reads and stages spent, and its own limit; the file's own opens at
    // `ownLimit` with nothing spent but the bytes of buffers still in use.
    void Restart(int64_t ownLimit, FbxMemoryAccount* callers = nullptr) {
        mAccount = callers ? callers : &mOwn;
        if (!callers) mOwn.Reset(ownLimit, mBufferBytes);
        mDecodeLimit = callers && callers->Limit() > ownLimit ? callers->Limit() : ownLimit;
        mDecoded = 0;
        mRefusals = 0;
    }
    // Whether the bytes could still be spent; spends nothing. False is counted as a
    // refusal, as by Spend: the caller drops what it asked for.
    bool Allows(int64_t bytes) {
        if (bytes <= 0 || mAccount->Allows(bytes)) return true;
        ++mRefusals;
        return false;
    }
    // Spends the bytes for good.
    bool Spend(int64_t bytes) {
        if (!Allows(bytes)) return false;
        if (bytes > 0) mAccount->Spend(bytes);
        return true;
    }
    // Spends the bytes of a buffer for good, decoded bytes; they count as in use until
    // BufferFreed. `taken`: the caller has already taken the storage they decode into,
    // which the account then charges once (FbxMemoryAccount::SpendTaken).
    bool SpendForBuffer(int64_t bytes, bool taken = false) {
        if (bytes > 0) {
            if (bytes > mDecodeLimit - mDecoded ||
                !(taken ? mAccount->SpendTaken(bytes) : mAccount->Spend(bytes))) {
                ++mRefusals;
                return false;
            }
            mDecoded += bytes;
        }
        mBufferBytes += bytes;
        return true;
    }
    // The buffer is freed: its bytes are no longer in use, and stay spent.
    void BufferFreed(int64_t bytes) {
        assert(bytes >= 0 && bytes <= mBufferBytes);
        mBufferBytes -= bytes;
    }

    const FbxMemoryAccount& Account() const { return *mAccount; }
    int64_t Limit() const { return mAccount->Limit(); }
    // The bytes of the buffers spent for and not yet freed.
    int64_t BufferBytes() const { return mBufferBytes; }
    int64_t Spent() const { return mAccount->Spent(); }
    int64_t Room() const { return mAccount->Room(); }
    int64_t Refusals() const { return mRefusals; }

private:
    FbxMemoryAccount mOwn;
    FbxMemoryAccount* mAccount = &mOwn;
    int64_t mBufferBytes = 0;
    int64_t mDecodeLimit = INT64_MAX;
    int64_t mDecoded = 0;  // since the read started
    int64_t mRefusals = 0;
};

// A buffer's bytes counted freed when it goes out of scope, unless handed over.
class FbxBufferSpend {
public:
    FbxBufferSpend(FbxFileAccount& account, int64_t bytes) : mAccount(account), mBytes(bytes) {}
    ~FbxBufferSpend() { mAccount.BufferFreed(mBytes); }
    FbxBufferSpend(const FbxBufferSpend&) = delete;
    FbxBufferSpend& operator=(const FbxBufferSpend&) = delete;

    // The buffer goes on in use; its new owner says when it is freed.
    void HandOver() { mBytes = 0; }

private:
    FbxFileAccount& mAccount;
    int64_t mBytes;
};

}  // namespace vuvuvu
