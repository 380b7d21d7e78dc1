#pragma once
// The numeric locale of the calling thread alone, for readers that parse numbers in
// texts: other threads, and the process-wide locale, keep theirs.

namespace vuvuvu::platform {

// For its lifetime the calling thread formats and parses numbers the "C" way; its
// other categories stay what they were. Nothing changes when no locale can be made.
class ThreadNumericLocale {
public:
    ThreadNumericLocale();
    ~ThreadNumericLocale();
    ThreadNumericLocale(const ThreadNumericLocale&) = delete;
    ThreadNumericLocale& operator=(const ThreadNumericLocale&) = delete;

private:
    void* mPrevious = nullptr;
    void* mClassic = nullptr;
};

}  // namespace vuvuvu::platform
