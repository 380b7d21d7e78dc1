/*
 * Exercises the threading primitives: atomic operations on plain integers, the two locks through
 * one guard template, the worker thread and the task pool. The worker and pool tests hand over a
 * plain function with a pointer to the data it changes, then look at that data once a wait, a
 * close, a destructor or Run has returned. Where a test must show that something has not happened
 * yet, it sleeps briefly first; too short a sleep can hide a fault but does not fail correct code.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vuvuvu/base/FbxAtomic.h"
#include "vuvuvu/base/FbxMutex.h"
#include "vuvuvu/base/FbxSpinLock.h"
#include "vuvuvu/base/FbxWorkerThread.h"
#include "vuvuvu/base/internal/FbxTaskPool.h"

namespace vuvuvu {
namespace {

// Increment and decrement return the value after the change, so -1 gives 0 and -2, while
// test-and-set returns the value before it: 0 on a clear flag, then 1 until the flag is cleared.
// The start of 2^40 would lose its upper bits in a 32-bit operation.
TEST(FbxAtomicTest, OperationsReturnTheDocumentedValue) {
    const struct {
        int64_t start;
        int64_t incremented;
        int64_t decremented;
    } cases[] = {{-1, 0, -2}, {0, 1, -1}, {INT64_C(1) << 40, (INT64_C(1) << 40) + 1, (INT64_C(1) << 40) - 1}};
    for (const auto& c : cases) {
        int64_t word = c.start;
        EXPECT_EQ(FbxAtomicIncrement(word), c.incremented);
        word = c.start;
        EXPECT_EQ(FbxAtomicDecrement(word), c.decremented);
    }
    int64_t flag = 0;
    EXPECT_EQ(FbxAtomicTestAndSet(flag), 0);
    EXPECT_EQ(FbxAtomicTestAndSet(flag), 1);
    EXPECT_EQ(FbxAtomicTestAndSet(flag), 1);
    flag = 0;
    EXPECT_EQ(FbxAtomicTestAndSet(flag), 0);
}

// Several threads bump a plain counter under the lock; a lost update shows a
// broken lock (and the thread sanitizer, where used, flags the race).
template <typename Lock>
int64_t CountUnderLock(Lock& lock, int threads, int rounds) {
    int64_t counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                FbxLockGuard<Lock> guard(lock);
                // The read and the write are separate steps, so without exclusion two threads
                // could both read n and both store n + 1.
                counter = counter + 1;
            }
        });
    }
    // Joining every worker first lets the counter be read without the lock.
    for (auto& worker : workers) worker.join();
    return counter;
}

TEST(FbxLockTest, LocksExcludeOtherThreads) {
    FbxSpinLock spin;
    FbxMutex mutex;
    EXPECT_EQ(CountUnderLock(spin, 4, 5000), 20000);
    EXPECT_EQ(CountUnderLock(mutex, 4, 5000), 20000);
    EXPECT_FALSE(spin.IsLocked());
}

TEST(FbxLockTest, MutexIsRecursiveForItsHolder) {
    // Constructed with true, the mutex is already held by this thread, so the Lock that follows is
    // a second hold and two unlocks are needed to free it.
    FbxMutex mutex(true);
    mutex.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        mutex.Lock();
        entered = true;
        mutex.Unlock();
    });
    mutex.Unlock();
    FbxSleep(20);
    // A non-fatal check, so on failure the second unlock and the join still run; destroying a
    // joinable std::thread would end the process.
    EXPECT_FALSE(entered) << "released once of twice, the mutex must still be held";
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(entered);
}

void AddSeven(void* data) {
    *static_cast<int*>(data) += 7;
}

TEST(FbxWorkerThreadTest, StartWaitAndResult) {
    int value = 1;
    FbxWorkerThread worker(&AddSeven, &value, false);
    EXPECT_TRUE(worker.IsAttached());
    EXPECT_TRUE(worker.Wait());
    EXPECT_EQ(value, 8);
    // The first Wait detached the worker, which is why a further Wait or Close returns false.
    EXPECT_FALSE(worker.IsAttached());
    EXPECT_FALSE(worker.Wait());
    EXPECT_FALSE(worker.Close());
}

TEST(FbxWorkerThreadTest, SuspendedThreadRunsOnlyWhenWaitedFor) {
    const struct {
        bool wait;  // otherwise close
        int expected;
    } cases[] = {{true, 8}, {false, 1}};
    for (const auto& c : cases) {
        int value = 1;
        FbxWorkerThread worker(&AddSeven, &value, true);
        FbxSleep(5);
        EXPECT_EQ(value, 1);
        // Wait lets the suspended thread run, turning 1 into 8, while Close ends it with the value
        // still 1.
        EXPECT_TRUE(c.wait ? worker.Wait() : worker.Close());
        EXPECT_EQ(value, c.expected);
    }
    // Destroying a suspended thread ends it without running the function.
    int value = 1;
    { FbxWorkerThread worker(&AddSeven, &value, true); }
    EXPECT_EQ(value, 1);
}

// The word goes from 0, waiting, through 1, set by the test, to 2, stored here as the last step.
void WaitForRelease(void* data) {
    auto* release = static_cast<std::atomic<int>*>(data);
    while (release->load() == 0) FbxSleep(1);
    release->store(2);
}

TEST(FbxWorkerThreadTest, CloseWaitsForARunningFunction) {
    std::atomic<int> release{0};
    auto* worker = new FbxWorkerThread(&WaitForRelease, &release, false);
    // The release has to come from another thread, since this one blocks in the delete until the
    // function returns.
    std::thread releaser([&] {
        FbxSleep(10);
        release = 1;
    });
    delete worker;  // returns only once the function has finished
    EXPECT_EQ(release.load(), 2);
    releaser.join();
}

// Every task of a batch runs once, whatever the threads and however many batches;
// a batch is over, its tasks all returned, when Run returns.
TEST(FbxTaskPoolTest, EachTaskOfEachBatchRunsOnceBeforeRunReturns) {
    struct Batch {
        std::vector<std::atomic<int32_t>> runs;
    };
    // Requests for 0 and 1 threads both give a pool that reports 1.
    for (int32_t threads : {0, 1, 2, 8}) {
        SCOPED_TRACE(threads);
        FbxTaskPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads > 1 ? threads : 1);
        // One pool serves all four batches in turn, from an empty one to one with far more tasks
        // than threads.
        for (int32_t count : {0, 1, 3, 100}) {
            Batch batch;
            // Built at full size and moved in, because atomics can be neither copied nor moved one
            // by one.
            batch.runs = std::vector<std::atomic<int32_t>>(size_t(count));
            pool.Run(
                count, [](void* data, int32_t i) { ++static_cast<Batch*>(data)->runs[size_t(i)]; }, &batch);
            // Exactly 1 rules out both a skipped task and a repeated one.
            for (int32_t i = 0; i < count; ++i) EXPECT_EQ(batch.runs[size_t(i)].load(), 1) << i;
        }
    }
    EXPECT_GE(FbxTaskPool::UsableCores(), 1);
}

}  // namespace
}  // namespace vuvuvu
