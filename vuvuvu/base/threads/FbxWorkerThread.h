#pragma once
// Runs one function on a thread of its own. Closing or destroying the object
// waits for a running function to return: a thread is never cut off midway.

namespace vuvuvu {

namespace platform {
struct Thread;
}

class FbxWorkerThread {
public:
    using Function = void (*)(void* data);

    // A thread started suspended runs its function only once Wait is called;
    // Close or destruction before that ends it without running the function.
    // When the thread cannot be created no thread is attached.
    FbxWorkerThread(Function function, void* data, bool startSuspended);
    virtual ~FbxWorkerThread();
    FbxWorkerThread(const FbxWorkerThread&) = delete;
    FbxWorkerThread& operator=(const FbxWorkerThread&) = delete;

    // Both return false when no thread is attached; otherwise they wait for the
    // thread to end, detach it and return true.
    bool Wait();
    bool Close();

    bool IsAttached() const { return mThread != nullptr; }

private:
    bool Detach(bool runIfSuspended);

    platform::Thread* mThread;
};

}  // namespace vuvuvu
