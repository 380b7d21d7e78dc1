/*
 * Waits for a lock by setting its word until the old value was zero, yielding the processor
 * between tries; a thread that already holds it would wait forever.
 */
#include "vuvuvu/base/FbxSpinLock.h"

#include "vuvuvu/base/FbxAtomic.h"
#include "vuvuvu/base/platform/internal/FbxPlatformThreads.h"

namespace vuvuvu {

void FbxSpinLock::Lock() {
    while (FbxAtomicTestAndSet(mWord) != 0) platform::YieldProcessor();
}

}  // namespace vuvuvu
