#include "vuvuvu/base/FbxNamePool.h"

#include <new>

#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/FbxRedBlackMap.h"

namespace vuvuvu {
namespace {

// Names are never removed while the pool exists and all go together, so nodes
// come from an arena.
using PoolMap =
    FbxRedBlackMap<FbxCharString, int32_t, FbxRedBlackCompare<FbxCharString>, FbxNodeSource::eArena>;

PoolMap* gPool = nullptr;

}  // namespace

const char* FbxPooledName::Text() const {
    return mName ? mName->Text() : nullptr;
}

void FbxNamePool::Create() {
    if (gPool) return;
    void* memory = FbxAllocMemory(sizeof(PoolMap));
    try {
        gPool = new (memory) PoolMap(256);
    } catch (...) {
        FbxFreeMemory(memory);
        throw;
    }
}

void FbxNamePool::Destroy() {
    if (!gPool) return;
    gPool->~PoolMap();
    FbxFreeAndClear(gPool);
}

bool FbxNamePool::Exists() {
    return gPool != nullptr;
}

int32_t FbxNamePool::Count() {
    return gPool ? gPool->Count() : 0;
}

void FbxNamePool::Intern(FbxPooledName& handleOut, const char* text) {
    handleOut.mName = nullptr;
    if (!gPool) return;
    handleOut.mName = &gPool->Insert(text ? text : "", 1).node->key;
}

void FbxNamePool::InternNonNull(FbxPooledName& handleOut, const char* text) {
    handleOut.mName = nullptr;
    if (text) Intern(handleOut, text);
}

}  // namespace vuvuvu
