#include "vuvuvu/base/platform/FbxPlatformThreads.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace vuvuvu::platform {

void LockRecursiveMutex(RecursiveMutex* mutex) {
    mutex->native.lock();
}
void UnlockRecursiveMutex(RecursiveMutex* mutex) {
    mutex->native.unlock();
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
    std::unique_ptr<Thread> record(new (std::nothrow) Thread);
    if (!record) return nullptr;
    record->function = function;
    record->data = data;
    if (!startSuspended) record->gate = Thread::Gate::eRun;
    try {
        record->thread = std::thread(&Thread::Entry, record.get());
    } catch (const std::system_error&) {
        return nullptr;
    }
    return record.release();
}

void JoinThread(Thread* thread, bool runIfSuspended) {
    thread->Open(runIfSuspended ? Thread::Gate::eRun : Thread::Gate::eSkip);
    thread->thread.join();
    delete thread;
}

}  // namespace vuvuvu::platform
