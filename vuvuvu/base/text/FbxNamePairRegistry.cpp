/*
 * Gives each distinct pair of texts a sequential id, using a map whose nodes own copies of both
 * texts. Lookups pass a view of the caller's pointers, from which a new node's strings are built.
 * IdOf does the same on one registry shared by the whole process.
 */
#include "vuvuvu/base/text/FbxNamePairRegistry.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {
// Named, so that the registry's own record may hold them.
namespace detail {

struct NamePair {
    struct View {
        const char* first;
        const char* second;
    };
    NamePair(const View& view) : first(view.first), second(view.second) {}  // NOLINT: built from a lookup

    FbxCharString first;
    FbxCharString second;
};

// The category (second text) orders first, then the text.
struct ComparePairs {
    static int Compare(const NamePair& nodeKey, const NamePair::View& key) {
        const int order = nodeKey.second.Compare(key.second);
        return order != 0 ? order : nodeKey.first.Compare(key.first);
    }
};

}  // namespace detail

using detail::ComparePairs;
using detail::NamePair;

struct FbxNamePairRegistry::Pairs {
    FbxRedBlackMap<NamePair, int32_t, ComparePairs> map;
    int32_t nextId = 1;
};

FbxNamePairRegistry::FbxNamePairRegistry() : mPairs(FbxMakeOwned<Pairs>()) {}

// Defaulted here, where Pairs is a complete type; the header only declares it, and deleting it
// needs the definition.
FbxNamePairRegistry::~FbxNamePairRegistry() = default;

int32_t FbxNamePairRegistry::FindOrAdd(const char* text, const char* name) {
    const NamePair::View key{text ? text : "", name ? name : ""};
    // The next id is offered but used up only on insertion: a first pair gets 1, its repeat gets 1
    // again, and the next new pair gets 2.
    auto result = mPairs->map.Insert(key, mPairs->nextId);
    if (result.inserted) ++mPairs->nextId;
    return result.node->value;
}

int32_t FbxNamePairRegistry::Count() const {
    return mPairs->map.Count();
}

int32_t& FbxNamePairRegistry::IdOf(int32_t& idOut, const char* text, const char* name) {
    static FbxNamePairRegistry registry;
    idOut = registry.FindOrAdd(text, name);
    return idOut;
}

}  // namespace vuvuvu
