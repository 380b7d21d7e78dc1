#pragma once
// The library's one blocking lock. It is recursive: the thread that holds it may
// take it again and must release it as often.

namespace vuvuvu {

namespace platform {
struct RecursiveMutex;
}

class FbxMutex {
public:
    explicit FbxMutex(bool initiallyLocked = false);
    virtual ~FbxMutex();
    FbxMutex(const FbxMutex&) = delete;
    FbxMutex& operator=(const FbxMutex&) = delete;

    void Lock();
    void Unlock();

private:
    platform::RecursiveMutex* mSection;
};

// Holds a lock (FbxMutex or FbxSpinLock) for one scope.
template <typename Lock>
class FbxLockGuard {
public:
    explicit FbxLockGuard(Lock& lock) : mLock(lock) { mLock.Lock(); }
    ~FbxLockGuard() { mLock.Unlock(); }
    FbxLockGuard(const FbxLockGuard&) = delete;
    FbxLockGuard& operator=(const FbxLockGuard&) = delete;

private:
    Lock& mLock;
};

}  // namespace vuvuvu
