#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "vuvuvu/base/threads/FbxAtomic.h"
#include "vuvuvu/base/threads/FbxMutex.h"
#include "vuvuvu/base/threads/FbxSpinLock.h"
#include "vuvuvu/base/threads/FbxWorkerThread.h"
#include "vuvuvu/base/threads/internal/FbxTaskPool.h"

namespace vuvuvu {
namespace {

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
                counter = counter + 1;
            }
        });
    }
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
        EXPECT_TRUE(c.wait ? worker.Wait() : worker.Close());
        EXPECT_EQ(value, c.expected);
    }
    // Destroying a suspended thread ends it without running the function.
    int value = 1;
    { FbxWorkerThread worker(&AddSeven, &value, true); }
    EXPECT_EQ(value, 1);
}

void WaitForRelease(void* data) {
    auto* release = static_cast<std::atomic<int>*>(data);
    while (release->load() == 0) FbxSleep(1);
    release->store(2);
}

TEST(FbxWorkerThreadTest, CloseWaitsForARunningFunction) {
    std::atomic<int> release{0};
    auto* worker = new FbxWorkerThread(&WaitForRelease, &release, false);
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
    for (int32_t threads : {0, 1, 2, 8}) {
        SCOPED_TRACE(threads);
        FbxTaskPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads > 1 ? threads : 1);
        for (int32_t count : {0, 1, 3, 100}) {
            Batch batch;
            batch.runs = std::vector<std::atomic<int32_t>>(size_t(count));
            pool.Run(
                count, [](void* data, int32_t i) { ++static_cast<Batch*>(data)->runs[size_t(i)]; }, &batch);
            for (int32_t i = 0; i < count; ++i) EXPECT_EQ(batch.runs[size_t(i)].load(), 1) << i;
        }
    }
    EXPECT_GE(FbxTaskPool::UsableCores(), 1);
}

// The signals that end a process, which a thread of the library never takes.
std::vector<int> SignalsLibraryThreadsBlock() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGABRT, SIGUSR1, SIGUSR2,   SIGPIPE, SIGALRM,
                                SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
    for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) signals.push_back(realTime);
    return signals;
}

// The signals of that list the calling thread takes.
std::vector<int> SignalsThisThreadTakes() {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    std::vector<int> open;
    for (int signalNumber : SignalsLibraryThreadsBlock()) {
        if (sigismember(&mask, signalNumber) != 1) open.push_back(signalNumber);
    }
    return open;
}

// Started from a thread that takes every signal, a worker thread and a task pool's
// threads take none of them: a signal then never lands in library code, nor on a
// thread other than the one that holds the signals while it renames files.
TEST(FbxThreadSignalsTest, LibraryThreadsStartWithTheEndingSignalsBlocked) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &none, &before), 0);
    ASSERT_EQ(SignalsThisThreadTakes().size(), SignalsLibraryThreadsBlock().size());

    std::vector<int> workerTakes = {-1};
    FbxWorkerThread worker(
        [](void* data) { *static_cast<std::vector<int>*>(data) = SignalsThisThreadTakes(); }, &workerTakes,
        false);
    EXPECT_TRUE(worker.Wait());
    EXPECT_EQ(workerTakes, std::vector<int>());

    struct PoolRecord {
        std::thread::id caller = std::this_thread::get_id();
        std::atomic<int32_t> threadsIn{0};
        std::mutex mutex;
        int32_t poolThreadTasks = 0;
        std::vector<int> poolThreadsTake;
    } record;
    FbxTaskPool pool(4);
    pool.Run(
        16,
        [](void* data, int32_t) {
            auto& record = *static_cast<PoolRecord*>(data);
            // Each task waits a while for a second thread, so that the pool's own
            // threads take some of them.
            ++record.threadsIn;
            for (int wait = 0; wait < 200 && record.threadsIn.load() < 2; ++wait) FbxSleep(1);
            if (std::this_thread::get_id() == record.caller) return;
            const std::vector<int> takes = SignalsThisThreadTakes();
            const std::lock_guard<std::mutex> lock(record.mutex);
            ++record.poolThreadTasks;
            record.poolThreadsTake.insert(record.poolThreadsTake.end(), takes.begin(), takes.end());
        },
        &record);
    EXPECT_GT(record.poolThreadTasks, 0);
    EXPECT_EQ(record.poolThreadsTake, std::vector<int>());
    // The caller's own mask is as it was.
    EXPECT_EQ(SignalsThisThreadTakes().size(), SignalsLibraryThreadsBlock().size());
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
}  // namespace vuvuvu
