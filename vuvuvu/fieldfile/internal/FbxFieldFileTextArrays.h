#pragma once
// The text arrays a field file keeps decoded, shared by the files that read, keep and
// drop them.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

class FbxFieldValues;

// Levels are entered and left in order, so the arrays are in order of depth and a
// level is dropped from the end; the index finds an occurrence's array.
struct FbxFieldTextArrays {
    struct Entry {
        const FbxFieldValues* owner;
        int32_t depth;
        void* data;  // freed when the level is dropped
        int64_t bytes;
    };
    FbxFieldTextArrays() = default;
    // Levels are dropped, and their buffers counted freed, before the file goes; whatever
    // is left is freed here.
    ~FbxFieldTextArrays() {
        for (Entry& entry : entries) FbxFreeMemory(entry.data);
    }
    FbxFieldTextArrays(const FbxFieldTextArrays&) = delete;
    FbxFieldTextArrays& operator=(const FbxFieldTextArrays&) = delete;

    FbxDynArray<Entry> entries;
    FbxRedBlackMap<const FbxFieldValues*, int32_t> index;
};

}  // namespace vuvuvu
