/*
 * Runs a batch either on platform threads started on demand or in a plain loop on the caller. Run
 * starts the threads, and SetThreads drops them so that the next batch can start the new number.
 */
#include "vuvuvu/base/threads/internal/FbxTaskPool.h"

#include "vuvuvu/base/platform/internal/FbxPlatformThreads.h"

namespace vuvuvu {

FbxTaskPool::FbxTaskPool(int32_t threads) : mThreads(threads > 1 ? threads : 1) {}

FbxTaskPool::~FbxTaskPool() {
    platform::StopTaskPool(mPool);
}

void FbxTaskPool::SetThreads(int32_t threads) {
    threads = threads > 1 ? threads : 1;
    if (threads == mThreads) return;
    platform::StopTaskPool(mPool);
    mPool = nullptr;
    mStartFailed = false;
    mThreads = threads;
}

void FbxTaskPool::Run(int32_t count, Task task, void* data) {
    if (count <= 0) return;
    if (count > 1 && mThreads > 1 && !mPool && !mStartFailed) {
        mPool = platform::StartTaskPool(mThreads);
        // A failed start is remembered, so later batches go straight to the loop until SetThreads
        // changes the count.
        mStartFailed = !mPool;
    }
    if (count == 1 || !mPool) {
        for (int32_t i = 0; i < count; ++i) task(data, i);
        return;
    }
    platform::RunTasks(mPool, count, task, data);
}

int32_t FbxTaskPool::UsableCores() {
    return platform::UsableCoreCount();
}

}  // namespace vuvuvu
