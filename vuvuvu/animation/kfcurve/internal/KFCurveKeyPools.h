#pragma once
// Internal to the library: the two process-wide pools of the keyed curve store.
// Key blocks (1024 bytes, one zeroed spare kept so that a curve's first key takes
// no heap allocation) and key attributes (24-byte items with the default
// attribute). Unsynchronised: set up and released with the object managers.

#include <cstdint>

#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/base/containers/FbxBlockPool.h"
#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class KFCurveKeyAttributePool {
public:
    KFCurveKeyAttributePool();
    ~KFCurveKeyAttributePool();
    KFCurveKeyAttributePool(const KFCurveKeyAttributePool&) = delete;
    KFCurveKeyAttributePool& operator=(const KFCurveKeyAttributePool&) = delete;

    // A zeroed item.
    KFCurveKeyAttribute* Allocate();
    void Release(KFCurveKeyAttribute* attribute);
    // Flags 0x2108 (cubic, auto, time-independent), weights 3333 (1/3); the pool
    // holds one reference.
    KFCurveKeyAttribute* DefaultAttribute() const { return mDefault; }
    int64_t LiveCount() const { return mLiveCount; }

    // The process-wide pool, made on first use.
    static KFCurveKeyAttributePool& Get();

private:
    FbxBlockPool mPool;
    KFCurveKeyAttribute* mDefault = nullptr;
    int64_t mLiveCount = 0;
};

class KFCurveKeyBlockPool {
public:
    static constexpr uint64_t kBlockBytes = 1024;
    static constexpr int32_t kSpareLimit = 1;

    KFCurveKeyBlockPool();
    ~KFCurveKeyBlockPool();
    KFCurveKeyBlockPool(const KFCurveKeyBlockPool&) = delete;
    KFCurveKeyBlockPool& operator=(const KFCurveKeyBlockPool&) = delete;

    // Zeroed spares up to the limit.
    void Prefill();
    // The oldest spare, else a new zeroed block.
    void* Acquire();
    // Zeroes the block and keeps it while the spares are fewer than the limit.
    void Return(void* block);
    int32_t SpareCount() const { return mSpares.Count(); }
    int64_t HandedOut() const { return mHandedOut; }

    static KFCurveKeyBlockPool& Get();

private:
    FbxDynArray<void*> mSpares;  // oldest first
    int64_t mHandedOut = 0;
};

// Both pools exist.
bool KFCurveKeyPoolsExist();

}  // namespace vuvuvu
