/*
 * Wraps a recursive mutex of the platform layer: the thread holding it may lock again, and must
 * unlock once for each lock.
 */
#include "vuvuvu/base/FbxMutex.h"

#include "vuvuvu/base/platform/FbxPlatformThreads.h"

namespace vuvuvu {

FbxMutex::FbxMutex(bool initiallyLocked) : mSection(platform::CreateRecursiveMutex()) {
    if (initiallyLocked) Lock();
}

FbxMutex::~FbxMutex() {
    platform::DestroyRecursiveMutex(mSection);
    mSection = nullptr;
}

void FbxMutex::Lock() {
    platform::LockRecursiveMutex(mSection);
}

void FbxMutex::Unlock() {
    platform::UnlockRecursiveMutex(mSection);
}

}  // namespace vuvuvu
