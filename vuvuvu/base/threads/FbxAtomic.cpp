/*
 * Turns a sleep of 0 milliseconds into a processor yield and passes other lengths to the platform.
 */
#include "vuvuvu/base/threads/FbxAtomic.h"

#include "vuvuvu/base/platform/internal/FbxPlatformThreads.h"

namespace vuvuvu {

void FbxSleep(uint32_t milliseconds) {
    if (milliseconds == 0) {
        platform::YieldProcessor();
    } else {
        platform::SleepMilliseconds(milliseconds);
    }
}

}  // namespace vuvuvu
