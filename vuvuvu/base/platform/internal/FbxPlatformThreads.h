#pragma once
// Threads, the recursive mutex and yielding, standing in for the Windows kernel's
// threads, critical sections and Sleep. Internal to the library.

#include <cstdint>
#include <mutex>

namespace vuvuvu::platform {

// A mutex that the thread holding it may take again (as a critical section). Its
// holder allocates it, as a critical section's owner does, so that the library's
// memory handlers see it.
struct RecursiveMutex {
    std::recursive_mutex native;
};
void LockRecursiveMutex(RecursiveMutex* mutex);
void UnlockRecursiveMutex(RecursiveMutex* mutex);

// Gives the rest of the time slice to another ready thread (Sleep(0)).
void YieldProcessor();
void SleepMilliseconds(uint32_t milliseconds);

// A thread that runs function(data) once. A thread started suspended waits at a
// gate before calling the function. Null when the thread cannot be created.
// The record is the system's, as a thread handle is.
struct Thread;
using ThreadFunction = void (*)(void* data);
Thread* StartThread(ThreadFunction function, void* data, bool startSuspended);

// Waits for the thread to end and frees its record; never terminates it. A
// thread still at its gate is let through first: it runs the function when
// runIfSuspended is set and otherwise ends without calling it.
void JoinThread(Thread* thread, bool runIfSuspended);

// The processor cores this process may run on (its affinity), at least 1.
int32_t UsableCoreCount();

// A fixed set of threads that run the tasks of one batch at a time beside the
// caller: RunTasks calls task(data, i) once for every i below count, taking the
// indices in order, and returns when every call has returned. Tasks must not throw.
// Null when the threads cannot be made; threads - 1 of them are made, the caller
// being the last.
struct TaskPool;
using TaskFunction = void (*)(void* data, int32_t index);
TaskPool* StartTaskPool(int32_t threads);
void RunTasks(TaskPool* pool, int32_t count, TaskFunction task, void* data);
void StopTaskPool(TaskPool* pool);

}  // namespace vuvuvu::platform
