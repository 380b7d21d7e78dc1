/*
 * Repeats an atomic exchange until it returns 0, which means this thread changed the word to 1.
 */
#include "vuvuvu/base/threads/FbxSpinLock.h"

#include "vuvuvu/base/platform/internal/FbxPlatformThreads.h"
#include "vuvuvu/base/threads/FbxAtomic.h"

namespace vuvuvu {

void FbxSpinLock::Lock() {
    while (FbxAtomicTestAndSet(mWord) != 0) platform::YieldProcessor();
}

}  // namespace vuvuvu
