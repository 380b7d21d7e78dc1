/*
 * Tracks a progress value between 0 and a total, and calls back once it has grown enough since the
 * last report. Updates hold the spin lock only while no callback is set, and the callback runs
 * after the lock scope has closed.
 */
#include "vuvuvu/fileio/FbxProgressMeter.h"

#include <algorithm>

namespace vuvuvu {

void FbxProgressMeter::Lock() {
    if (!mCallback) mLock.Lock();
}

void FbxProgressMeter::Unlock() {
    if (!mCallback) mLock.Unlock();
}

class FbxProgressMeter::LockScope {
public:
    explicit LockScope(FbxProgressMeter& meter) : mMeter(meter) { mMeter.Lock(); }
    ~LockScope() { mMeter.Unlock(); }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    FbxProgressMeter& mMeter;
};

// Takes no lock. The callback also decides whether Lock and Unlock act, so it must not change
// while an update is running.
void FbxProgressMeter::SetCallback(FbxProgressCallback callback, void* userData) {
    mCallback = callback;
    mUserData = userData;
}

void FbxProgressMeter::SetTotal(float total) {
    const LockScope locked(*this);
    mTotal = total < 0.0f ? 0.0f : total;
}

void FbxProgressMeter::Reset() {
    const LockScope locked(*this);
    mValue = 0.0f;
    mLastReported = 0.0f;
    mText.Clear();
    mCancelled = false;
}

void FbxProgressMeter::Advance(float step, const char* text) {
    if (mCancelled) return;
    {
        const LockScope locked(*this);
        mValue = std::max(std::min(mValue + step, mTotal), 0.0f);
        mText = text;
    }
    if (!mCallback) return;
    // With a total of 200 and the threshold 0.01, the value must rise by more than 2 before the
    // next call.
    if (mValue - mLastReported > mReportThreshold * mTotal) {
        mLastReported = mValue;
        mCancelled = !mCallback(mUserData, GetPercent(), mText.Text());
    }
}

bool FbxProgressMeter::Complete(const char* text) {
    {
        const LockScope locked(*this);
        mValue = mTotal;
        mLastReported = mTotal;
        mText = text;
    }
    // Reports whatever the threshold says. The answer goes to the caller and does not set
    // mCancelled.
    return Report();
}

bool FbxProgressMeter::Report() {
    return mCallback ? mCallback(mUserData, GetPercent(), mText.Text()) : true;
}

float FbxProgressMeter::GetPercent() const {
    // 0 / 0 would give NaN.
    if (!(mTotal > 0.0f)) return 100.0f;
    return std::clamp(mValue / mTotal * 100.0f, 0.0f, 100.0f);
}

}  // namespace vuvuvu
