#pragma once
// A small fixed set of threads for work cut into independent tasks: one batch at a
// time, the caller's thread working beside them. The threads are made with the first
// batch that has more than one task, and end with the pool.
// Internal to the library: not in vuvuvu/vuvuvu.h.

#include <cstdint>

namespace vuvuvu {

namespace platform {
struct TaskPool;
}

class FbxTaskPool {
public:
    using Task = void (*)(void* data, int32_t index);

    // threads counts the caller's; below 1 counts as 1.
    explicit FbxTaskPool(int32_t threads);
    ~FbxTaskPool();
    FbxTaskPool(const FbxTaskPool&) = delete;
    FbxTaskPool& operator=(const FbxTaskPool&) = delete;

    int32_t Threads() const { return mThreads; }
    // Another count; the threads made for the old one end first. Not during a Run.
    void SetThreads(int32_t threads);
    // Calls task(data, i) once for every i below count, the indices taken in order,
    // and returns when every call has returned. Tasks share nothing they write and
    // must not throw. With one thread, or when no thread can be made, the caller
    // runs them all in order.
    void Run(int32_t count, Task task, void* data);

    // The processor cores this process may run on, at least 1.
    static int32_t UsableCores();

private:
    int32_t mThreads;
    platform::TaskPool* mPool = nullptr;
    bool mStartFailed = false;
};

}  // namespace vuvuvu
