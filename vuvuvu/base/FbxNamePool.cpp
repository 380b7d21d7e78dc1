#include "vuvuvu/base/FbxNamePool.h"

#include <cstring>
#include <new>

#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/base/FbxRedBlackMap.h"

namespace vuvuvu {
namespace {

// An ordered tree whose nodes carry their text right after the links, so a
// lookup touches one place per node. Names are never removed while the pool
// exists and all go together, so nodes come from an arena of 8-byte words.
struct Pool {
    FbxRedBlackLinks* root = nullptr;
    int32_t count = 0;
    FbxItemArena arena{8};
};

Pool* gPool = nullptr;

char* TextOf(FbxRedBlackLinks* node) {
    return reinterpret_cast<char*>(node + 1);
}

const char* FindOrAdd(Pool& pool, const char* text) {
    FbxRedBlackLinks* parent = nullptr;
    FbxRedBlackLinks** slot = &pool.root;
    while (*slot) {
        parent = *slot;
        const int order = std::strcmp(TextOf(parent), text);
        if (order == 0) return TextOf(parent);
        slot = order < 0 ? &parent->right : &parent->left;
    }
    rbtree_detail::CheckRoomForOneMore(pool.count);
    const uint64_t length = std::strlen(text);
    const uint64_t words = (sizeof(FbxRedBlackLinks) + length + 1 + 7) / 8;
    auto* node = new (pool.arena.Allocate(words)) FbxRedBlackLinks();
    std::memcpy(TextOf(node), text, length + 1);
    node->parent = parent;
    *slot = node;
    ++pool.count;
    rbtree_detail::RebalanceAfterInsert(pool.root, node);
    return TextOf(node);
}

}  // namespace

void FbxNamePool::Create() {
    if (gPool) return;
    gPool = FbxNew<Pool>();
}

void FbxNamePool::Destroy() {
    FbxDelete(gPool);
    gPool = nullptr;
}

bool FbxNamePool::Exists() {
    return gPool != nullptr;
}

int32_t FbxNamePool::Count() {
    return gPool ? gPool->count : 0;
}

void FbxNamePool::Intern(FbxPooledName& handleOut, const char* text) {
    handleOut.mText = gPool ? FindOrAdd(*gPool, text ? text : "") : nullptr;
}

void FbxNamePool::InternNonNull(FbxPooledName& handleOut, const char* text) {
    handleOut.mText = nullptr;
    if (text) Intern(handleOut, text);
}

}  // namespace vuvuvu
