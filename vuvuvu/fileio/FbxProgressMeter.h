#pragma once
// The progress of a read: the importer sets the total from the file's object
// counts, the readers advance it per object and connection, the importer
// completes it. Without a callback every update takes the meter's spin lock;
// with one, the callback hears about progress (at most once per threshold's worth
// of it) and may ask the work to stop by answering false.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/threads/FbxSpinLock.h"

namespace vuvuvu {

// (user data, percent done, latest text) → false to stop.
using FbxProgressCallback = bool (*)(void* userData, float percent, const char* text);

class FbxProgressMeter {
public:
    FbxProgressMeter() = default;
    FbxProgressMeter(const FbxProgressMeter&) = delete;
    FbxProgressMeter& operator=(const FbxProgressMeter&) = delete;

    void SetCallback(FbxProgressCallback callback, void* userData);
    // A negative total counts as 0.
    void SetTotal(float total);
    float GetTotal() const { return mTotal; }
    float GetValue() const { return mValue; }
    const FbxCharString& GetText() const { return mText; }
    bool IsCancelled() const { return mCancelled; }

    // Value, last report and text back to nothing; not cancelled.
    void Reset();
    // Adds the step, keeping the value within 0 and the total; nothing once cancelled.
    void Advance(float step, const char* text);
    // Value at the total, then a report.
    bool Complete(const char* text);
    // True without a callback; else the callback's answer.
    bool Report();
    // 0 to 100; 100 for a total of 0, where nothing is left to do.
    float GetPercent() const;

private:
    // Only without a callback.
    void Lock();
    void Unlock();
    // Holds the lock for its life: a text that cannot be stored leaves the meter free.
    class LockScope;

    FbxSpinLock mLock;
    float mValue = 0.0f;
    float mLastReported = 0.0f;
    float mTotal = 100.0f;
    float mReportThreshold = 0.01f;  // of the total
    FbxCharString mText;
    FbxProgressCallback mCallback = nullptr;
    void* mUserData = nullptr;
    bool mCancelled = false;
};

}  // namespace vuvuvu
