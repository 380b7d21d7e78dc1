#include "vuvuvu/base/platform/FbxPlatformThreads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu::platform {

struct RecursiveMutex {
    std::recursive_mutex mutex;
};

namespace {

template <typename T>
T* NewRecord() {
    void* memory = FbxAllocMemory(sizeof(T));
    try {
        return new (memory) T();
    } catch (...) {
        FbxFreeMemory(memory);
        throw;
    }
}

template <typename T>
void DeleteRecord(T* record) {
    record->~T();
    FbxFreeMemory(record);
}

}  // namespace

RecursiveMutex* CreateRecursiveMutex() {
    return NewRecord<RecursiveMutex>();
}
void DestroyRecursiveMutex(RecursiveMutex* mutex) {
    DeleteRecord(mutex);
}
void LockRecursiveMutex(RecursiveMutex* mutex) {
    mutex->mutex.lock();
}
void UnlockRecursiveMutex(RecursiveMutex* mutex) {
    mutex->mutex.unlock();
}

void YieldProcessor() {
    std::this_thread::yield();
}

void SleepMilliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

struct Thread {
    enum class Gate { eClosed, eRun, eSkip };

    std::mutex gateMutex;
    std::condition_variable gateOpened;
    Gate gate = Gate::eClosed;
    ThreadFunction function = nullptr;
    void* data = nullptr;
    std::thread thread;

    void Entry() {
        {
            std::unique_lock<std::mutex> lock(gateMutex);
            gateOpened.wait(lock, [this] { return gate != Gate::eClosed; });
            if (gate == Gate::eSkip) return;
        }
        function(data);
    }

    void Open(Gate how) {
        {
            std::lock_guard<std::mutex> lock(gateMutex);
            if (gate != Gate::eClosed) return;
            gate = how;
        }
        gateOpened.notify_one();
    }
};

Thread* StartThread(ThreadFunction function, void* data, bool startSuspended) {
    Thread* record = NewRecord<Thread>();
    record->function = function;
    record->data = data;
    if (!startSuspended) record->gate = Thread::Gate::eRun;
    try {
        record->thread = std::thread(&Thread::Entry, record);
    } catch (const std::system_error&) {
        DeleteRecord(record);
        return nullptr;
    }
    return record;
}

void JoinThread(Thread* thread, bool runIfSuspended) {
    thread->Open(runIfSuspended ? Thread::Gate::eRun : Thread::Gate::eSkip);
    thread->thread.join();
    DeleteRecord(thread);
}

}  // namespace vuvuvu::platform
