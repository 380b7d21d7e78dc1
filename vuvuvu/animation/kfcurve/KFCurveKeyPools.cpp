#include "vuvuvu/animation/kfcurve/internal/KFCurveKeyPools.h"

#include <cstring>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/memory/internal/FbxUndoOnThrow.h"

namespace vuvuvu {
namespace {

constinit FbxOwned<KFCurveKeyAttributePool> gAttributePool;
constinit FbxOwned<KFCurveKeyBlockPool> gBlockPool;

}  // namespace

KFCurveKeyAttributePool::KFCurveKeyAttributePool() {
    mPool.Init(sizeof(KFCurveKeyAttribute), 0, true, false);
    mDefault = Allocate();
    *mDefault = KFCurve::DefaultAttributeContents();
    mDefault->referenceCount = 1;
}

KFCurveKeyAttributePool::~KFCurveKeyAttributePool() {
    // Keys of curves that outlive the pools may still hold the default attribute;
    // they then keep it (it is freed with their last reference) rather than dangle.
    if (mDefault && --mDefault->referenceCount <= 0) Release(mDefault);
    mDefault = nullptr;
    mPool.Reset();
}

KFCurveKeyAttribute* KFCurveKeyAttributePool::Allocate() {
    void* item = mPool.Allocate();
    std::memset(item, 0, sizeof(KFCurveKeyAttribute));
    ++mLiveCount;
    return static_cast<KFCurveKeyAttribute*>(item);
}

void KFCurveKeyAttributePool::Release(KFCurveKeyAttribute* attribute) {
    if (!attribute) return;
    --mLiveCount;
    mPool.Release(attribute);
}

KFCurveKeyAttributePool& KFCurveKeyAttributePool::Get() {
    if (!gAttributePool) gAttributePool = FbxMakeOwned<KFCurveKeyAttributePool>();
    return *gAttributePool;
}

KFCurveKeyBlockPool::~KFCurveKeyBlockPool() {
    for (void* block : mSpares) FbxFreeMemory(block);
}

KFCurveKeyBlockPool::KFCurveKeyBlockPool() {
    // A constructor that throws runs no destructor: the spares go here.
    const FbxUndoOnThrow freeSpares([this] {
        for (void* block : mSpares) FbxFreeMemory(block);
    });
    Prefill();
}

void KFCurveKeyBlockPool::Prefill() {
    // Room for every spare before the first block, so that no block is ever held
    // only by this frame when an allocation is refused; Return then needs none.
    if (mSpares.Capacity() < kSpareLimit) mSpares.Reserve(kSpareLimit);
    while (mSpares.Count() < kSpareLimit) mSpares.AppendWithinCapacity(FbxAllocZeroed(1, kBlockBytes));
}

void* KFCurveKeyBlockPool::Acquire() {
    void* block;
    if (mSpares.Count() > 0) {
        block = mSpares[0];
        mSpares.RemoveAt(0);
    } else {
        block = FbxAllocZeroed(1, kBlockBytes);
    }
    ++mHandedOut;
    return block;
}

void KFCurveKeyBlockPool::Return(void* block) {
    if (!block) return;
    --mHandedOut;
    if (mSpares.Count() < kSpareLimit && mSpares.Count() < mSpares.Capacity()) {
        std::memset(block, 0, kBlockBytes);
        mSpares.AppendWithinCapacity(block);
    } else {
        FbxFreeMemory(block);
    }
}

KFCurveKeyBlockPool& KFCurveKeyBlockPool::Get() {
    if (!gBlockPool) gBlockPool = FbxMakeOwned<KFCurveKeyBlockPool>();
    return *gBlockPool;
}

bool KFCurveKeyPoolsExist() {
    return gAttributePool && gBlockPool;
}

void KFCurve::InitKeyPools() {
    KFCurveKeyBlockPool::Get();
    KFCurveKeyAttributePool::Get();
}

void KFCurve::ReleaseKeyPools() {
    gAttributePool.reset();
    gBlockPool.reset();
}

}  // namespace vuvuvu
