/*
 * Forwards locking to a platform recursive mutex that is allocated with the object and freed with
 * it.
 */
#include "vuvuvu/base/threads/FbxMutex.h"

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformThreads.h"

namespace vuvuvu {

FbxMutex::FbxMutex(bool initiallyLocked) : mSection(FbxNew<platform::RecursiveMutex>()) {
    // The constructing thread then holds the lock and owes one Unlock.
    if (initiallyLocked) Lock();
}

FbxMutex::~FbxMutex() {
    FbxDelete(mSection);
    mSection = nullptr;
}

void FbxMutex::Lock() {
    platform::LockRecursiveMutex(mSection);
}

void FbxMutex::Unlock() {
    platform::UnlockRecursiveMutex(mSection);
}

}  // namespace vuvuvu
