#pragma once
// Bytes of decoded arrays that one open file holds at once. An array inflates to as
// much as 1032 times its stored bytes, so without a bound over the whole file a few
// megabytes of zeros could ask for gigabytes.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cassert>
#include <cstdint>

namespace vuvuvu {

class FbxDecodeBudget {
public:
    explicit FbxDecodeBudget(int64_t limit = INT64_MAX) : mLimit(limit) {}

    // Bytes already held stay charged.
    void SetLimit(int64_t limit) { mLimit = limit; }
    // False, and counted as a refusal, when the bytes would pass the limit.
    bool Take(int64_t bytes) {
        if (bytes > mLimit - mHeld) {
            ++mRefusals;
            return false;
        }
        mHeld += bytes;
        return true;
    }
    void Give(int64_t bytes) {
        assert(bytes >= 0 && bytes <= mHeld);
        mHeld -= bytes;
    }

    int64_t Limit() const { return mLimit; }
    int64_t Held() const { return mHeld; }
    int64_t Refusals() const { return mRefusals; }

private:
    int64_t mLimit;
    int64_t mHeld = 0;
    int64_t mRefusals = 0;
};

// A charge given back when it goes out of scope, unless kept.
class FbxDecodeCharge {
public:
    FbxDecodeCharge(FbxDecodeBudget& budget, int64_t bytes) : mBudget(budget), mBytes(bytes) {}
    ~FbxDecodeCharge() { mBudget.Give(mBytes); }
    FbxDecodeCharge(const FbxDecodeCharge&) = delete;
    FbxDecodeCharge& operator=(const FbxDecodeCharge&) = delete;

    // The bytes stay charged; their holder gives them back.
    void Keep() { mBytes = 0; }

private:
    FbxDecodeBudget& mBudget;
    int64_t mBytes;
};

}  // namespace vuvuvu
