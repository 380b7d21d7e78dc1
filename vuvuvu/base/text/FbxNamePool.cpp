#include "vuvuvu/base/text/internal/FbxNamePool.h"

#include <cstring>
#include <new>

#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {
namespace {

// A name's node: the tree links, the count of handles holding it, then the text,
// so a lookup touches one place per node. The count sits in the links' tail
// padding where the compiler allows it.
struct NameNode : FbxRedBlackLinks {
    uint32_t holders = 0;
};

// Plain data with no destructor, so that a handle letting go at process exit
// never meets a destroyed pool: the tree is empty once every holder has gone.
struct Pool {
    FbxRedBlackLinks* root = nullptr;
    int32_t count = 0;
    bool open = false;  // between Create and Destroy: takes new names
};

constinit Pool gPool;

char* TextOf(NameNode* node) {
    return reinterpret_cast<char*>(node + 1);
}

NameNode* NodeOf(const char* text) {
    return reinterpret_cast<NameNode*>(const_cast<char*>(text)) - 1;
}

// One more hold; the check is for a count no real process reaches, but nothing
// may wrap it.
void Hold(NameNode* node) {
    if (node->holders == UINT32_MAX) throw std::bad_alloc();
    ++node->holders;
}

// The node of the text, new and not yet held when the pool lacked it.
NameNode* FindOrAdd(const char* text) {
    FbxRedBlackLinks* parent = nullptr;
    FbxRedBlackLinks** slot = &gPool.root;
    while (*slot) {
        parent = *slot;
        const int order = std::strcmp(TextOf(static_cast<NameNode*>(parent)), text);
        if (order == 0) return static_cast<NameNode*>(parent);
        slot = order < 0 ? &parent->right : &parent->left;
    }
    detail::CheckRoomForOneMore(gPool.count);
    const size_t length = std::strlen(text);
    auto* node = new (FbxAllocMemory(sizeof(NameNode) + length + 1)) NameNode();
    std::memcpy(TextOf(node), text, length + 1);
    node->parent = parent;
    *slot = node;
    ++gPool.count;
    detail::RebalanceAfterInsert(gPool.root, node);
    return node;
}

void Drop(NameNode* node) {
    if (--node->holders != 0) return;
    detail::Unlink(gPool.root, node);
    --gPool.count;
    FbxFreeMemory(node);
}

}  // namespace

void FbxPooledName::LetGo() {
    Drop(NodeOf(mText));
    mText = nullptr;
}

void FbxPooledName::Assign(const FbxPooledName& source) {
    if (source.mText == mText) return;
    if (source.mText) Hold(NodeOf(source.mText));
    InitNull();
    mText = source.mText;
}

void FbxNamePool::Create() {
    gPool.open = true;
}

void FbxNamePool::Destroy() {
    gPool.open = false;
}

bool FbxNamePool::Exists() {
    return gPool.open;
}

int32_t FbxNamePool::Count() {
    return gPool.count;
}

void FbxNamePool::Intern(FbxPooledName& handleOut, const char* text) {
    if (!gPool.open) {
        handleOut.InitNull();
        return;
    }
    NameNode* node = FindOrAdd(text ? text : "");
    // Held before the old name goes, which may be this one. A fresh node cannot
    // fail to take its first hold, so a throw leaves no node unheld.
    Hold(node);
    handleOut.InitNull();
    handleOut.mText = TextOf(node);
}

void FbxNamePool::InternNonNull(FbxPooledName& handleOut, const char* text) {
    if (text) {
        Intern(handleOut, text);
    } else {
        handleOut.InitNull();
    }
}

}  // namespace vuvuvu
