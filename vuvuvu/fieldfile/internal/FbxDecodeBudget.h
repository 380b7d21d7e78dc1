#pragma once
// Bytes of arrays one read of a file may decode. An array inflates to as much as 1032
// times its stored bytes, so without a bound over the whole file a few megabytes of
// zeros could ask for gigabytes. A decode spends its bytes for good: the buffer goes
// back when its block is left, but what a reader copied out of it stays in the scene,
// so giving buffers back must not let the file decode its budget again.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cassert>
#include <cstdint>

#include "vuvuvu/base/FbxMemoryAccount.h"

namespace vuvuvu {

class FbxDecodeBudget {
public:
    explicit FbxDecodeBudget(int64_t limit = INT64_MAX) : mOwn(limit) {}
    FbxDecodeBudget(const FbxDecodeBudget&) = delete;
    FbxDecodeBudget& operator=(const FbxDecodeBudget&) = delete;

    // A new read: nothing refused. With an account of its own, nothing spent but what
    // is still held; a caller's account (not owned, null for none) keeps what earlier
    // reads and stages spent, and its own limit.
    void Restart(int64_t limit, FbxMemoryAccount* account = nullptr) {
        mAccount = account ? account : &mOwn;
        if (!account) mOwn.Reset(limit, mHeld);
        mRefusals = 0;
    }
    // Whether the bytes could still be spent; spends nothing. False is counted as a
    // refusal, as by Take: the caller drops what it asked for.
    bool Allows(int64_t bytes) {
        if (bytes <= 0 || mAccount->Allows(bytes)) return true;
        ++mRefusals;
        return false;
    }
    // Spends the bytes and holds them until given back; false when they would pass
    // the limit.
    bool Take(int64_t bytes) {
        if (!Spend(bytes)) return false;
        mHeld += bytes;
        return true;
    }
    // Spends the bytes for good, as Take without holding them.
    bool Spend(int64_t bytes) {
        if (!Allows(bytes)) return false;
        if (bytes > 0) mAccount->Spend(bytes);
        return true;
    }
    // The buffer is given back; its bytes stay spent.
    void Give(int64_t bytes) {
        assert(bytes >= 0 && bytes <= mHeld);
        mHeld -= bytes;
    }

    int64_t Limit() const { return mAccount->Limit(); }
    int64_t Held() const { return mHeld; }
    int64_t Spent() const { return mAccount->Spent(); }
    int64_t Refusals() const { return mRefusals; }

private:
    FbxMemoryAccount mOwn;
    FbxMemoryAccount* mAccount = &mOwn;
    int64_t mHeld = 0;
    int64_t mRefusals = 0;
};

// A buffer's charge given back when it goes out of scope, unless kept.
class FbxDecodeCharge {
public:
    FbxDecodeCharge(FbxDecodeBudget& budget, int64_t bytes) : mBudget(budget), mBytes(bytes) {}
    ~FbxDecodeCharge() { mBudget.Give(mBytes); }
    FbxDecodeCharge(const FbxDecodeCharge&) = delete;
    FbxDecodeCharge& operator=(const FbxDecodeCharge&) = delete;

    // The bytes stay held; their holder gives them back.
    void Keep() { mBytes = 0; }

private:
    FbxDecodeBudget& mBudget;
    int64_t mBytes;
};

}  // namespace vuvuvu
