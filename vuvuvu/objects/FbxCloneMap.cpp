#include "vuvuvu/objects/FbxCloneMap.h"

namespace vuvuvu {

bool FbxCloneMap::Add(FbxObject* object, const FbxCloneRequest& request) {
    if (!object) return false;
    const auto result = mEntries.Insert(object, Entry{object, request, mWalk.Count()});
    if (!result.inserted) return false;
    mWalk.Append(object);
    return true;
}

bool FbxCloneMap::Remove(const FbxObject* object) {
    // The walk keeps the step; EntryAtStep sees that it is gone.
    return mEntries.Remove(object);
}

FbxCloneMap::Entry* FbxCloneMap::Find(const FbxObject* object) const {
    if (!object) return nullptr;
    auto* node = mEntries.Find(object);
    return node ? &node->value : nullptr;
}

FbxObject* FbxCloneMap::CloneOf(const FbxObject* object) const {
    const Entry* entry = Find(object);
    return entry ? entry->request.clone : nullptr;
}

FbxCloneMap::Entry* FbxCloneMap::EntryAtStep(int32_t step) const {
    Entry* entry = Find(mWalk[step]);
    // An object removed and added again sits at its later step only.
    return entry && entry->step == step ? entry : nullptr;
}

bool FbxObjectSet::Add(FbxObject* object) {
    if (!object || !mIndex.Insert(object).inserted) return false;
    mOrder.Append(object);
    return true;
}

}  // namespace vuvuvu
