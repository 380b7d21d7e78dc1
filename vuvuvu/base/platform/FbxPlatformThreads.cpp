/*
 * Starts and joins single threads, wraps a recursive mutex, and runs batches of numbered tasks on
 * a pool of workers. A Thread waits at its gate until it may run its function or must skip it, and
 * JoinThread settles that, waits and frees the record. RunTasks publishes a batch under the pool's
 * mutex, wakes the workers, takes tasks itself and returns once every worker has left the batch.
 * StopTaskPool ends the workers and frees the pool.
 */
#include "vuvuvu/base/platform/internal/FbxPlatformThreads.h"

#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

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
            // The condition covers a gate opened before this thread began to wait, as well as
            // wake-ups without cause.
            gateOpened.wait(lock, [this] { return gate != Gate::eClosed; });
            if (gate == Gate::eSkip) return;
        }
        function(data);
    }

    void Open(Gate how) {
        {
            std::lock_guard<std::mutex> lock(gateMutex);
            // The first decision stands: a thread started with its gate at eRun is not skipped by
            // a later JoinThread that passes false.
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
    // No lock is needed yet: the thread does not exist, and starting it makes these writes visible
    // to Entry.
    if (!startSuspended) record->gate = Thread::Gate::eRun;
    // A new thread takes its signal mask from the thread that starts it: ours start
    // with the ending signals blocked, so that those go to a thread of the program's,
    // and a thread holding them is not cut in two by a library thread taking one.
    const EndingSignalsBlocked blocked;
    try {
        record->thread = std::thread(&Thread::Entry, record.get());
    } catch (const std::system_error&) {
        return nullptr;
    }
    return record.release();
}

// Takes ownership: the pointer is dead afterwards. A thread must not join itself, and one that was
// started suspended and never let through runs or skips its function here.
void JoinThread(Thread* thread, bool runIfSuspended) {
    thread->Open(runIfSuspended ? Thread::Gate::eRun : Thread::Gate::eSkip);
    thread->thread.join();
    delete thread;
}

int32_t UsableCoreCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the cores the calling thread may run on, so one pinned to 4 cores of 16 gets 4. If
    // that cannot be told, the cores online are counted, and failing that the answer is 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return int32_t(count);
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 && online < 4096 ? int32_t(online) : 1;
}

struct TaskPool {
    std::mutex mutex;
    std::condition_variable started;   // a new batch, or the end
    std::condition_variable finished;  // the last worker left the batch
    // Raised once per batch; a worker compares it with the last number it saw, so it joins each
    // batch once even if it reaches the wait after the notification.
    uint64_t batch = 0;
    bool stopping = false;
    int32_t busy = 0;  // workers still in the batch
    TaskFunction task = nullptr;
    void* data = nullptr;
    int32_t count = 0;
    std::atomic<int32_t> next{0};
    std::vector<std::thread> workers;

    void Drain() {
        // fetch_add hands each index to one thread only. Relaxed order is enough because task,
        // data and count were published under the mutex. Each thread stops at its first index past
        // the end, so 5 tasks on 3 threads leave next at 8.
        for (int32_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) task(data, i);
    }

    void Work() {
        uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                started.wait(lock, [&] { return stopping || batch != seen; });
                if (stopping) return;
                seen = batch;
            }
            Drain();
            std::lock_guard<std::mutex> lock(mutex);
            // A worker that found no task left counts itself out too, since busy starts at the
            // number of workers.
            if (--busy == 0) finished.notify_one();
        }
    }
};

TaskPool* StartTaskPool(int32_t threads) {
    std::unique_ptr<TaskPool> pool(new (std::nothrow) TaskPool);
    if (!pool) return nullptr;
    const EndingSignalsBlocked blocked;
    try {
        // The thread that calls RunTasks works as well, so 4 threads means 3 workers, and 1 or
        // less means none.
        pool->workers.reserve(size_t(threads > 1 ? threads - 1 : 0));
        for (int32_t k = 1; k < threads; ++k) pool->workers.emplace_back(&TaskPool::Work, pool.get());
    } catch (const std::exception&) {
        // Workers already started must be stopped and joined first: destroying a std::thread that
        // is still joinable ends the program.
        StopTaskPool(pool.release());
        return nullptr;
    }
    return pool.release();
}

// One batch at a time: a second caller, or a task that calls this on its own pool, would overwrite
// the fields of the batch still running.
void RunTasks(TaskPool* pool, int32_t count, TaskFunction task, void* data) {
    if (count <= 0) return;
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        pool->task = task;
        pool->data = data;
        pool->count = count;
        pool->next.store(0, std::memory_order_relaxed);
        pool->busy = int32_t(pool->workers.size());
        ++pool->batch;
    }
    pool->started.notify_all();
    pool->Drain();
    // Every worker leaves the batch before the next one may start, so none runs a
    // task of this batch with the next one's data.
    std::unique_lock<std::mutex> lock(pool->mutex);
    pool->finished.wait(lock, [&] { return pool->busy == 0; });
}

void StopTaskPool(TaskPool* pool) {
    if (!pool) return;
    {
        std::lock_guard<std::mutex> lock(pool->mutex);
        // Set under the mutex, so a worker cannot miss it between testing the condition and going
        // to sleep.
        pool->stopping = true;
    }
    pool->started.notify_all();
    for (std::thread& worker : pool->workers) worker.join();
    delete pool;
}

}  // namespace vuvuvu::platform
