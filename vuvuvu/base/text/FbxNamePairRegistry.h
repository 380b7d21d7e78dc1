#pragma once
// Small sequential ids for distinct (text, category) pairs, such as a UV set's
// name with "UVMapName". Ids start at 1, follow the order of first request and
// are never reused; the process-wide registry lives until exit.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxNamePairRegistry {
public:
    FbxNamePairRegistry();
    ~FbxNamePairRegistry();
    FbxNamePairRegistry(const FbxNamePairRegistry&) = delete;
    FbxNamePairRegistry& operator=(const FbxNamePairRegistry&) = delete;

    // The id of the pair, a new one when it is first seen; null texts count as empty.
    int32_t FindOrAdd(const char* text, const char* name);
    int32_t Count() const;

    // FindOrAdd on the process-wide registry; stores the id in idOut and returns it.
    static int32_t& IdOf(int32_t& idOut, const char* text, const char* name);

private:
    struct Pairs;
    FbxOwned<Pairs> mPairs;
};

}  // namespace vuvuvu
