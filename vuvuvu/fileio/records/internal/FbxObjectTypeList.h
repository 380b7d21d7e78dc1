#pragma once
// The object types of one document read, in the order their records are read: first
// appearance in Definitions, then reordered so node attributes, nodes, materials and
// textures come before the geometry, deformers and animation that use them.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"

namespace vuvuvu {

class FbxObjectTypeList {
public:
    FbxObjectTypeList() = default;
    FbxObjectTypeList(const FbxObjectTypeList&) = delete;
    FbxObjectTypeList& operator=(const FbxObjectTypeList&) = delete;

    int32_t Count() const { return mTypes.Count(); }
    const FbxCharString& At(int32_t index) const { return *mTypes[index]; }
    // Exact comparison; -1 when absent.
    int32_t IndexOf(const char* type) const;
    // False, nothing added, when the type is listed already.
    bool AppendUnique(const char* type);
    // The first entry equal to the type moves to the front (the end); nothing when absent.
    void MoveToFront(const char* type);
    void MoveToEnd(const char* type);
    void Clear();

private:
    FbxOwningArray<FbxCharString> mTypes;
};

}  // namespace vuvuvu
