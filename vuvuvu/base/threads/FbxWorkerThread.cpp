/*
 * Owns one platform thread from construction until the first Wait, Close or destruction, which all
 * end in Detach.
 */
#include "vuvuvu/base/threads/FbxWorkerThread.h"

#include "vuvuvu/base/platform/internal/FbxPlatformThreads.h"

namespace vuvuvu {

FbxWorkerThread::FbxWorkerThread(Function function, void* data, bool startSuspended)
    : mThread(platform::StartThread(function, data, startSuspended)) {}

FbxWorkerThread::~FbxWorkerThread() {
    Close();
}

bool FbxWorkerThread::Wait() {
    return Detach(true);
}

bool FbxWorkerThread::Close() {
    return Detach(false);
}

bool FbxWorkerThread::Detach(bool runIfSuspended) {
    if (!mThread) return false;
    platform::Thread* thread = mThread;
    // Cleared before the join, so a later Wait, Close or destructor finds nothing to join.
    mThread = nullptr;
    platform::JoinThread(thread, runIfSuspended);
    return true;
}

}  // namespace vuvuvu
